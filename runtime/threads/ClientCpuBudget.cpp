#include "runtime/threads/ClientCpuBudget.h"

#include <algorithm>

#include "foundation/lifetime/ProcessWide.h"
#include "runtime/control/ControlManager.h"

ClientCpuBudget& ClientCpuBudget::The() {
    static ProcessWide<ClientCpuBudget> budget;
    return *budget;
}

namespace {

// Pauses go through run control's sliced sleep, which ends early only on a
// stop request (a pending command does not cut a pacing pause short).
void RunControlSleep(uint32_t milliseconds) {
    ControlManager::The().Sleep(static_cast<int>(milliseconds), false);
}

}  // namespace

ClientCpuBudget::ClientCpuBudget() {
    m_workTimer.Start();
}

void ClientCpuBudget::SetLowPriorityWork(uint32_t milliseconds) {
    m_lowWorkMs = std::max<uint32_t>(milliseconds, 1);
    Reset();
}

void ClientCpuBudget::SetHighPriorityWork(uint32_t milliseconds) {
    m_highWorkMs = std::max<uint32_t>(milliseconds, 1);
    Reset();
}

void ClientCpuBudget::SetLowPrioritySleep(uint32_t milliseconds) {
    m_lowSleepMs = milliseconds;
    Reset();
}

void ClientCpuBudget::SetHighPrioritySleep(uint32_t milliseconds) {
    m_highSleepMs = milliseconds;
    Reset();
}

void ClientCpuBudget::Reset() {
    m_workTimer.Reset();
    m_workTimer.Start();
}

void ClientCpuBudget::SetPriority(CpuPriority priority) {
    if (priority == m_priority) return;
    ForceBalance(0, 0);
    m_priority = priority;
}

void ClientCpuBudget::Balance(int64_t alreadySleptMs) {
    int64_t workedMs = m_workTimer.ElapsedTime().WholeMilliseconds();
    if (workedMs < 0) {
        Reset();
        return;
    }
    if (workedMs <= static_cast<int64_t>(CurrentWorkMs())) return;
    ForceBalance(workedMs, alreadySleptMs);
}

void ClientCpuBudget::ForceBalance(int64_t workMs, int64_t alreadySleptMs) {
    if (workMs < 1) {
        workMs = m_workTimer.ElapsedTime().WholeMilliseconds();
        if (workMs < 0) {
            Reset();
            return;
        }
    }
    // Work is at most a few hours of milliseconds and the sleep value at most
    // 2^32, so the product stays far inside 64 bits.
    int64_t sleepMs = workMs * static_cast<int64_t>(CurrentSleepMs()) / CurrentWorkMs() - alreadySleptMs;
    sleepMs = std::clamp<int64_t>(sleepMs, 0, cMaxBalanceSleepMs);
    if (sleepMs == 0) return;
    RunControlSleep(static_cast<uint32_t>(sleepMs));
    Reset();
}
