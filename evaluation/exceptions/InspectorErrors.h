// The exceptions shared with the relevance engine that the agent's own code
// raises from inside an evaluation callback (the application-usage
// inspectors, for instance): NoInspectorContext, InspectorDefinedError and
// the others of the engine interface, which defines them once for both
// sides. The engine turns them into the error text of the expression.
// Values; any thread.
#pragma once

#include "engine/EngineInterface.h"
