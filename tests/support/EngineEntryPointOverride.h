// EngineEntryPointOverride: one of the bound engine's entry points
// (RawInspectorEvaluator's pointers) replaced for a scope, the bound one put
// back when the scope ends, also when the test fails. Stands in for an
// engine that fails where the built one does not (running out of memory
// while it parses or coerces). Main thread only.
#pragma once

#include <new>

#include "engine/EngineInterface.h"

namespace testsupport {

template <typename EntryPoint>
class EngineEntryPointOverride {
public:
    EngineEntryPointOverride(EntryPoint& slot, EntryPoint replacement) : m_slot(slot), m_bound(slot) {
        slot = replacement;
    }
    ~EngineEntryPointOverride() { m_slot = m_bound; }
    EngineEntryPointOverride(const EngineEntryPointOverride&) = delete;
    EngineEntryPointOverride& operator=(const EngineEntryPointOverride&) = delete;

private:
    EntryPoint& m_slot;
    EntryPoint m_bound;
};

// Entry points that run out of memory, as an engine's allocation would.
inline void EndTextOutOfMemory(InspectorExpression*) { throw std::bad_alloc(); }
inline void CoerceOutOfMemory(InspectorExpression*, const char*, const char*) { throw std::bad_alloc(); }

}  // namespace testsupport
