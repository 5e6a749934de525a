// InspectorInterruption: the exception by which the engine's interruption
// callback ends a running evaluation; the evaluation code lets it pass.
// DeferredAction: an interruption carrying a code for whoever catches it
// above the evaluation. Values; any thread.
#pragma once

#include <cstdint>

#include "engine/EngineInterface.h"
#include "foundation/errors/DebuggableException.h"

// InspectorInterruption itself is defined in the engine interface, so that
// the engine lets the agent's interruptions pass by type.

class DeferredAction : public InspectorInterruption {
public:
    explicit DeferredAction(uint32_t code) : m_code(code) {}
    ZIV_EXCEPTION_NAME(DeferredAction)

    uint32_t Code() const { return m_code; }

private:
    uint32_t m_code;
};
