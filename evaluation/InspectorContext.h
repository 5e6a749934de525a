// InspectorContext: the base of the evaluation context object the agent
// hands to the relevance engine. The agent's context also carries an
// InspectorInterrupterPort, found by a dynamic cast. Main thread only.
#pragma once

class InspectorContext {
public:
    virtual ~InspectorContext() = default;
};
