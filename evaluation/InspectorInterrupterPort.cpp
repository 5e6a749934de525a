#include "evaluation/InspectorInterrupterPort.h"

#include "runtime/control/ControlManager.h"

namespace {

// Pacing inside an evaluation ends early on a stop or a pending command, so
// that commands are answered within one slice.
void RunControlSleep(uint32_t milliseconds) { ControlManager::The().Sleep(static_cast<int>(milliseconds), true); }

void Restart(Stopwatch& stopwatch) {
    stopwatch.Reset();
    stopwatch.Start();
}

}  // namespace

void InspectorInterrupterPort::StartTooSoonTimer() {
    Restart(m_tooSoonTimer);
    Restart(m_workTimer);
}

void InspectorInterrupterPort::ResetTooSoonTimer() {
    if (!m_tooSoonTimer.Running()) return;
    Restart(m_tooSoonTimer);
}

void InspectorInterrupterPort::ResetInterruptionTimer() {
    Restart(m_tooSoonTimer);
    m_sleepTime = TimeInterval();
}

bool InspectorInterrupterPort::TooSoon() {
    if (ControlManager::The().GetStopRequest()) return false;
    if (m_workTimer.Running() && m_workTimer.ElapsedTime() > TimeInterval::Milliseconds(m_workMs)) {
        Sleep(m_sleepMs);
        Restart(m_workTimer);
    }
    if (!m_tooSoonTimer.Running()) return false;
    return m_tooSoonTimer.ElapsedTime() < TimeInterval::Milliseconds(m_interruptWindowMs);
}

void InspectorInterrupterPort::ThrowInterruptingEvent() {
    Restart(m_tooSoonTimer);
    ControlManager::The().ThrowIfMessage();
}

void InspectorInterrupterPort::Sleep(uint32_t milliseconds) {
    TimeMark before = TimeMark::Now();
    RunControlSleep(milliseconds);
    TimeInterval slept = TimeMark::Now() - before;
    if (slept > TimeInterval()) m_sleepTime = m_sleepTime + slept;
}

void InspectorInterrupterPort::TrickleSleep(bool trickling) {
    if (m_trickleMode && trickling) Sleep(m_trickleSleepMs);
}
