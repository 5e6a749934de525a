#include "actions/script/WaitCommandThread.h"

#include <sys/wait.h>

#include <cerrno>

#include "actions/script/ThreadCommandState.h"
#include "runtime/threads/MilliSecondSleep.h"

namespace {

// The pause before waiting again after a signal interrupted the wait.
constexpr uint32_t cInterruptedWaitRetryMilliseconds = 100;

// Waits for the child; the launcher result when the wait cannot go on.
void WaitForChild(ThreadCommandState& state, pid_t child) {
    for (;;) {
        if (waitpid(child, nullptr, 0) >= 0 || errno == ECHILD) return;
        if (errno != EINTR) {
            state.launcherResult = ThreadCommandState::cLauncherWaitFailed;
            return;
        }
        MilliSecondSleep(cInterruptedWaitRetryMilliseconds);
        // A result set meanwhile ends the wait.
        if (state.launcherResult != 0) return;
    }
}

}  // namespace

void WaitCommandThread(void*) {
    ThreadCommandState& state = ThreadCommandState::The();
    if (state.launcherResult != 0) state.launcherResult = ThreadCommandState::cLauncherErrorOnEntry;
    if (state.commandText.IsEmpty()) {
        state.launcherResult = ThreadCommandState::cLauncherCommandEmpty;
        return;
    }
    if (!state.launcher) {
        state.launcherResult = ThreadCommandState::cLauncherNoArguments;
        return;
    }
    try {
        switch (state.launcher->Launch()) {
            case ChildLauncher::Outcome::ForkFailed: {
                const int error = state.launcher->Error();
                state.launcherResult = error > 0 ? error : ThreadCommandState::cLauncherForkFailedUnknown;
                return;
            }
            case ChildLauncher::Outcome::ExecFailed:
                state.launcherResult = ThreadCommandState::cLauncherExecFailed;
                state.launcherExecError = state.launcher->Error();
                return;
            case ChildLauncher::Outcome::Started:
                break;
        }
    } catch (...) {
        // Memory ran out before the fork: nothing was started.
        state.launcherResult = ThreadCommandState::cLauncherForkFailedUnknown;
        return;
    }
    WaitForChild(state, state.launcher->ChildId());
}
