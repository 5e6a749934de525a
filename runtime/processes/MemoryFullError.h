// MemoryFullError: the exception of an allocation that cannot be satisfied,
// once SetNewHandler has installed the agent's handler. It is a
// std::bad_alloc (its what() is the base's), so every handler of allocation
// failures catches it; its value is 0 when the handler throws it. A value;
// any thread.
#pragma once

#include <cstdint>
#include <new>

class MemoryFullError : public std::bad_alloc {
public:
    explicit MemoryFullError(uint32_t value = 0) : m_value(value) {}
    uint32_t Value() const noexcept { return m_value; }

private:
    uint32_t m_value;
};

// Installs the allocation-failure handler: from then on a failed allocation
// throws MemoryFullError(0) on whatever thread it happens. Called at the
// beginning of start-up.
void SetNewHandler();
