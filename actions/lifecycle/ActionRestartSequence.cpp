#include "actions/lifecycle/ActionRestartSequence.h"

#include <stdexcept>

void ActionRestartSequence::Arm(uint64_t actionId, uint32_t kind, bool withoutAsking) {
    m_actionId = actionId;
    m_kind = kind;
    m_withoutAsking = withoutAsking;
    m_pending = true;
    m_timer = Instant();
}

void ActionRestartSequence::Accept(uint64_t actionId, uint32_t kind, bool forceRun) {
    if (m_requested && m_kind == 31) return;
    m_actionId = actionId;
    m_kind = kind;
    m_withoutAsking = forceRun;
    m_timer = Instant();
    m_requested = true;
}

void ActionRestartSequence::BeginPending() {
    m_pending = true;
    m_requested = false;
}

// SKELETON: replaced by the restart work.
void ActionRestartSequence::DoStep(ActionManager&, Instant) { throw std::logic_error("restart sequence not built"); }
void ActionRestartSequence::InitPendingRestart() {}
