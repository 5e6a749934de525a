// CallbackProbe: the engine's test mode for the agent's callback table
// (the language form "callback probe"): each of the 39 callbacks, in table
// order, is called with good arguments, with null pointers, with
// out-of-range indexes and with oversized arguments, and what each call did
// is described in one line "<n> <name> <kind>: <outcome>"; then each facet
// operation of the context in one line "facet <facet> <operation> <kind>:
// <outcome>". The outcome
// is "absent" (no callback), "true"/"false", "null"/"value", "done", or
// "throws <class>" for an exception (what() of the agent's classes). The
// agent's interruption passes. One thread.
#pragma once

#include <string>
#include <vector>

#include "engine/EngineInterface.h"

namespace engine {

// Throws NoInspectorContext without a context.
std::vector<std::string> ProbeCallbacks(InspectorContext* context);

}  // namespace engine
