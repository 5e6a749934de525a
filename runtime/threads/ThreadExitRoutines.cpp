#include "runtime/threads/ThreadExitRoutines.h"

#include <mutex>
#include <vector>

#include "foundation/lifetime/ProcessWide.h"

namespace {

struct ExitList {
    std::mutex lock;
    std::vector<ThreadExitRoutine> routines;
};

// Never destroyed (ProcessWide): threads may still end while the process
// exits.
ExitList& TheExitList() {
    static ProcessWide<ExitList> list;
    return *list;
}

}  // namespace

void AtThreadExit(ThreadExitRoutine routine) {
    if (!routine) return;
    ExitList& list = TheExitList();
    std::lock_guard<std::mutex> guard(list.lock);
    list.routines.push_back(routine);
}

void DoThreadExitRoutines() {
    ExitList& list = TheExitList();
    std::vector<ThreadExitRoutine> routines;
    {
        // A copy, so that a routine may itself register another one.
        std::lock_guard<std::mutex> guard(list.lock);
        routines = list.routines;
    }
    for (ThreadExitRoutine routine : routines) {
        try {
            routine();
        } catch (...) {
            // The thread is ending and nobody could be told; the other routines still run.
        }
    }
}
