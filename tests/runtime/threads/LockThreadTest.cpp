#include "runtime/threads/AccessLock.h"
#include "runtime/threads/CriticalSectionPL.h"
#include "runtime/threads/ReferenceCounterPL.h"
#include "runtime/unix/UnixMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "runtime/ThreadEvents.h"

namespace {

using threadevents::WaitUntil;
using Clock = std::chrono::steady_clock;

// Long enough for a blocked thread to have got a lock it should not get.
constexpr auto cSettle = std::chrono::milliseconds(20);

// A thread that takes a lock through the given function and sets acquired.
class Contender {
public:
    template <typename Take>
    explicit Contender(Take take) : m_thread([this, take] {
        take();
        m_acquired = true;
    }) {}
    ~Contender() { m_thread.join(); }
    bool Acquired() const { return m_acquired.load(); }

private:
    std::atomic<bool> m_acquired{false};
    std::thread m_thread;
};

TEST(AccessLock, RecursiveForItsHolder) {
    AccessLock lock;
    lock.Lock();
    lock.Lock();
    std::optional<Contender> other;
    other.emplace([&lock] {
        AccessLocker locker(lock);
    });
    std::this_thread::sleep_for(cSettle);
    lock.Unlock();
    std::this_thread::sleep_for(cSettle);
    EXPECT_FALSE(other->Acquired());  // still held once
    lock.Unlock();
    EXPECT_TRUE(WaitUntil([&] { return other->Acquired(); }));
    other.reset();
}

TEST(CriticalSectionPL, CopiesOfATokenShareOneHold) {
    CriticalSectionPL section;
    std::optional<CriticalSectionTokenPL> first;
    first.emplace(section.GetToken());
    std::optional<CriticalSectionTokenPL> copy;
    copy.emplace(*first);
    EXPECT_EQ(first->HolderCount(), 2u);
    std::optional<Contender> other;
    other.emplace([&section] { CriticalSectionTokenPL token = section.GetToken(); });
    first.reset();  // the copy still holds the lock
    std::this_thread::sleep_for(cSettle);
    EXPECT_FALSE(other->Acquired());
    EXPECT_TRUE(copy->IsLastHolder());
    copy.reset();
    EXPECT_TRUE(WaitUntil([&] { return other->Acquired(); }));
    other.reset();
}

// A holder of a shared counter, for the counting rules alone.
class Holder : public ReferenceCounterPL {};

TEST(ReferenceCounterPL, CountIsMadeOnFirstShare) {
    Holder a;
    EXPECT_TRUE(a.IsLastHolder());
    EXPECT_EQ(a.HolderCount(), 1u);
    {
        Holder b(a);
        EXPECT_EQ(a.HolderCount(), 2u);
        Holder c(b);
        EXPECT_EQ(a.HolderCount(), 3u);
        EXPECT_FALSE(c.IsLastHolder());
    }
    EXPECT_EQ(a.HolderCount(), 1u);
    EXPECT_TRUE(a.IsLastHolder());
}

TEST(UnixMutex, TryOnAHeldMutex) {
    UnixPlatform::Mutex m;
    ASSERT_EQ(UnixPlatform::TryMutex(m), &m);
    ASSERT_EQ(UnixPlatform::TryMutex(m), &m);  // the owner again: recursive
    ASSERT_EQ(UnixPlatform::TryMutex(m, TimeInterval()), &m);
    std::atomic<int> step{0};
    std::thread other([&] {
        EXPECT_EQ(UnixPlatform::TryMutex(m), nullptr);
        Clock::time_point start = Clock::now();
        EXPECT_EQ(UnixPlatform::TryMutex(m, TimeInterval()), nullptr);
        EXPECT_EQ(UnixPlatform::TryMutex(m, TimeInterval(-5)), nullptr);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));  // no wait for a release
        start = Clock::now();
        EXPECT_EQ(UnixPlatform::TryMutex(m, TimeInterval::Milliseconds(20)), nullptr);
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(20));
        step = 1;
    });
    other.join();
    EXPECT_EQ(step.load(), 1);
    // Three holds need three releases before another thread gets it.
    UnixPlatform::ReleaseMutex(&m);
    UnixPlatform::ReleaseMutex(&m);
    std::thread still([&] { EXPECT_EQ(UnixPlatform::TryMutex(m), nullptr); });
    still.join();
    UnixPlatform::ReleaseMutex(&m);
    std::thread now([&] {
        UnixPlatform::Mutex* held = UnixPlatform::TryMutex(m);
        EXPECT_EQ(held, &m);
        UnixPlatform::ReleaseMutex(held);
    });
    now.join();
    UnixPlatform::ReleaseMutex(nullptr);
}

TEST(UnixMutex, WaitersGetItOnRelease) {
    UnixPlatform::Mutex m;
    UnixPlatform::WaitForMutex(m);
    std::optional<Contender> waiter;
    waiter.emplace([&m] { UnixPlatform::ReleaseMutex(UnixPlatform::WaitForMutex(m)); });
    std::optional<Contender> timed;
    std::atomic<bool> timedGotIt{false};
    timed.emplace([&m, &timedGotIt] {
        UnixPlatform::Mutex* held = UnixPlatform::TryMutex(m, TimeInterval::Seconds(30));
        timedGotIt = held == &m;
        UnixPlatform::ReleaseMutex(held);
    });
    std::this_thread::sleep_for(cSettle);
    EXPECT_FALSE(waiter->Acquired());
    EXPECT_FALSE(timed->Acquired());
    UnixPlatform::ReleaseMutex(&m);
    EXPECT_TRUE(WaitUntil([&] { return waiter->Acquired() && timed->Acquired(); }));
    waiter.reset();
    timed.reset();
    EXPECT_TRUE(timedGotIt.load());
}

TEST(UnixMutex, ErrorsNameTheirClass) {
    UnixPlatform::MutexError error(22);
    EXPECT_STREQ(error.what(), "MutexError");
    EXPECT_EQ(error.Code(), 22);
}

}  // namespace
