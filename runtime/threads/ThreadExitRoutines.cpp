#include "runtime/threads/ThreadExitRoutines.h"

#include <mutex>
#include <vector>

namespace {

struct ExitList {
    std::mutex lock;
    std::vector<ThreadExitRoutine> routines;
};

// Never destroyed: threads may still end while static objects are torn down
// at process exit.
ExitList& TheExitList() {
    static ExitList* list = new ExitList;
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
