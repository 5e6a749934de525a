// InspectorContext: the base of the evaluation context object the agent
// hands to the relevance engine, with its callback table; defined in the
// engine interface so both sides share one definition. The agent's context
// also carries facets (InspectorInterrupterPort and others), found by a
// dynamic cast. Main thread only.
#pragma once

#include "engine/EngineInterface.h"
