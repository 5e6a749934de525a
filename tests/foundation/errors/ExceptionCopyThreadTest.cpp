// Exception copies made on one thread and thrown on another, while other
// threads register copiers and copy at the same time.
#include "foundation/errors/CaughtException.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The id ties each copy to the throw it came from.
class TestTransferError : public DebuggableException {
public:
    explicit TestTransferError(int id = 0) : id(id) {}
    ZIV_EXCEPTION_NAME(TestTransferError)
    int id;
};
// Each N is a distinct class, so one template supplies as many different copiers as a test wants.
template <int N>
class TestKind : public TestTransferError {
public:
    using TestTransferError::TestTransferError;
    ZIV_EXCEPTION_NAME(TestKind)
};

template <int N>
void RegisterKinds() {
    RegisterExceptionCopier<TestKind<N>>();
    // Registers N, N - 1 and so on down to 0, which makes N + 1 classes. The test is if constexpr
    // so that instantiation stops at 0.
    if constexpr (N > 0) RegisterKinds<N - 1>();
}

TEST(ExceptionCopyThreads, CopiesCrossThreadsWhileCopiersAreRegistered) {
    RegisterExceptionCopier<std::exception>();
    RegisterExceptionCopier<TestTransferError>();
    // Read after the two registrations above, so the difference at the end counts just the
    // TestKind classes.
    const uint32_t before = RegisteredExceptionCopierCount();
    constexpr int cWorkers = 4;
    constexpr int cRounds = 200;
    // Sized before any thread starts and never resized, so each worker can write its own elements
    // without a lock.
    std::vector<AutoPtr<CaughtException>> holders(cWorkers * cRounds);
    // Threads spin on this flag, so that registering and copying overlap instead of running one
    // after the other.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        while (!go.load()) std::this_thread::yield();
        RegisterKinds<30>();
    });
    for (int w = 0; w < cWorkers; ++w) {
        // w is captured by value because the loop goes on changing it; what is captured by
        // reference outlives the joins.
        threads.emplace_back([&, w] {
            while (!go.load()) std::this_thread::yield();
            for (int r = 0; r < cRounds; ++r) {
                // Gives each throw its own slot: worker 2 in round 5 uses 2 * 200 + 5 = 405.
                const int id = w * cRounds + r;
                try {
                    throw TestTransferError(id);
                } catch (...) {
                    holders[id] = CopyCurrentException();
                }
            }
        });
    }
    go.store(true);
    // Joining makes the workers' writes visible here before the holders are read.
    for (std::thread& thread : threads) thread.join();

    for (int id = 0; id < cWorkers * cRounds; ++id) {
        ASSERT_TRUE(holders[id]);
        try {
            ConsumeAndThrowACopy(std::move(holders[id]));
        } catch (const TestTransferError& e) {
            EXPECT_EQ(e.id, id);
            EXPECT_STREQ(e.what(), "TestTransferError");
        }
    }
    // RegisterKinds<30> covers 30 down to 0, hence 31; an entry lost or doubled under contention
    // would change the count.
    EXPECT_EQ(RegisteredExceptionCopierCount(), before + 31u);
}

TEST(ExceptionCopyThreads, HolderMadeHereIsThrownThere) {
    RegisterExceptionCopier<TestTransferError>();
    AutoPtr<CaughtException> holder;
    try {
        throw TestTransferError(5);
    } catch (...) {
        holder = CopyCurrentException();
    }
    // Stays -1 if the receiver catches nothing.
    int seen = -1;
    std::thread receiver([&] {
        try {
            // The holder is both used and released on the other thread.
            ConsumeAndThrowACopy(std::move(holder));
        } catch (const TestTransferError& e) {
            seen = e.id;
        }
    });
    receiver.join();
    EXPECT_EQ(seen, 5);
}

}  // namespace
