// UIData: the base of the owned records passed between the main thread and
// the I/O manager thread. A record belongs to exactly one party at a time
// (the sender, then a queue, then the receiver) and is destroyed through the
// virtual destructor by whoever owns it last.
#pragma once

#include <cstdint>

// Record type numbers, one per record class.
namespace UIDataType {
inline constexpr uint32_t ListenConfig = 20;
inline constexpr uint32_t Command = 21;
inline constexpr uint32_t Log = 22;
}  // namespace UIDataType

class UIData {
public:
    explicit UIData(uint32_t type) : m_type(type) {}
    virtual ~UIData() = default;
    UIData(const UIData&) = delete;
    UIData& operator=(const UIData&) = delete;

    uint32_t Type() const { return m_type; }

private:
    uint32_t m_type;
};
