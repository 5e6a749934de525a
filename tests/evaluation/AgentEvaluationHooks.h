// AgentEvaluationHooks: for tests that watch evaluation reach the real action
// manager, report manager, registration manager, relay selection or UI link.
// Installs the agent's wiring (InstallEvaluationHooks) for the guard's life
// and puts the previous hook table back when it goes. Main thread.
#pragma once

#include "agent/hooks/EvaluationHooks.h"
#include "evaluation/EvaluationHooks.h"

namespace testsupport {

class AgentEvaluationHooks {
public:
    AgentEvaluationHooks() { InstallEvaluationHooks(); }
    AgentEvaluationHooks(const AgentEvaluationHooks&) = delete;
    AgentEvaluationHooks& operator=(const AgentEvaluationHooks&) = delete;

private:
    HookOverride<EvaluationHooks> m_saved;
};

}  // namespace testsupport
