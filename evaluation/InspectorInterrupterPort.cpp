#include "evaluation/InspectorInterrupterPort.h"

#include "runtime/control/ControlManager.h"

void InspectorInterrupterPort::ResetTooSoonTimer() {
    if (!m_tooSoonTimer.Running()) return;
    m_tooSoonTimer.Reset();
    m_tooSoonTimer.Start();
}

bool InspectorInterrupterPort::TooSoon() {
    if (ControlManager::The().GetStopRequest()) return false;
    if (!m_tooSoonTimer.Running()) return false;
    return m_tooSoonTimer.ElapsedTime() < TimeInterval::Milliseconds(m_interruptWindowMs);
}

void InspectorInterrupterPort::ThrowInterruptingEvent() {
    m_tooSoonTimer.Reset();
    m_tooSoonTimer.Start();
    ControlManager::The().ThrowIfMessage();
}
