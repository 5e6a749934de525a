// WakeEvent: a wait ended by a signal (given before it or during it, from
// another thread), by a readable descriptor, or by its time-out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "runtime/threads/WakeEvent.h"

namespace {

// Long enough never to end a wait that something else must end.
constexpr int cLongWaitMilliseconds = 60000;

TEST(WakeEvent, ASignalBeforeTheWaitEndsItAndManySignalsCountAsOne) {
    WakeEvent wake;
    ASSERT_TRUE(wake.Valid());
    wake.Signal();
    wake.Signal();
    EXPECT_EQ(wake.Wait({}, cLongWaitMilliseconds), WakeEvent::Result::Woken);
    // The signals were taken by the one wait.
    EXPECT_EQ(wake.Wait({}, 0), WakeEvent::Result::TimedOut);
}

TEST(WakeEvent, ASignalFromAnotherThreadEndsAWaitWithoutTimeOut) {
    WakeEvent wake;
    std::atomic<bool> woken{false};
    std::thread waiter([&] {
        EXPECT_EQ(wake.Wait({}, WakeEvent::cNoTimeout), WakeEvent::Result::Woken);
        woken = true;
    });
    wake.Signal();
    waiter.join();
    EXPECT_TRUE(woken.load());
}

TEST(WakeEvent, AReadableDescriptorEndsTheWaitAndStaysTheReadersToRead) {
    WakeEvent wake;
    int ends[2] = {-1, -1};
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], "x", 1), 1);
    // A negative descriptor is left out.
    EXPECT_EQ(wake.Wait({-1, ends[0]}, cLongWaitMilliseconds), WakeEvent::Result::Woken);
    // Still readable: the wait does not read it.
    EXPECT_EQ(wake.Wait({ends[0]}, 0), WakeEvent::Result::Woken);
    char byte = 0;
    ASSERT_EQ(read(ends[0], &byte, 1), 1);
    EXPECT_EQ(wake.Wait({ends[0]}, 0), WakeEvent::Result::TimedOut);
    close(ends[0]);
    close(ends[1]);
}

TEST(WakeEvent, NothingEndsTheWaitButItsTimeOut) {
    WakeEvent wake;
    EXPECT_EQ(wake.Wait({}, 1), WakeEvent::Result::TimedOut);
}

}  // namespace
