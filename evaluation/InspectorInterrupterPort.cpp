#include "evaluation/InspectorInterrupterPort.h"

#include "runtime/control/ControlManager.h"

void InspectorInterrupterPort::ResetTooSoonTimer() {
    if (!m_tooSoonTimer.Running()) return;
    m_tooSoonTimer.Reset();
    m_tooSoonTimer.Start();
}

void InspectorInterrupterPort::ThrowInterruptingEvent() {
    m_tooSoonTimer.Reset();
    m_tooSoonTimer.Start();
    ControlManager::The().ThrowIfMessage();
}
