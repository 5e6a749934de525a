#include "runtime/threads/ThreadExitRoutines.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace {

thread_local std::string tCalls;

void First() { tCalls += "1"; }
void Second() {
    tCalls += "2";
    throw std::runtime_error("a failing exit routine");
}
void Third() { tCalls += "3"; }

// Registration order, on the calling thread, and a throwing routine does not
// keep the later ones from running.
TEST(ThreadExitRoutines, RunInRegistrationOrderOnTheCallingThread) {
    static bool registered = false;  // the list lives as long as the process
    if (!registered) {
        AtThreadExit(&First);
        AtThreadExit(nullptr);
        AtThreadExit(&Second);
        AtThreadExit(&Third);
        registered = true;
    }
    tCalls.clear();
    DoThreadExitRoutines();
    EXPECT_EQ(tCalls, "123");
    std::string other;
    std::thread thread([&other] {
        DoThreadExitRoutines();
        other = tCalls;
    });
    thread.join();
    EXPECT_EQ(other, "123");
    EXPECT_EQ(tCalls, "123");
}

}  // namespace
