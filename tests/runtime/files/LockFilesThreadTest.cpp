// Write locks taken by several threads of one process on the same data: the
// process's record of held side files lets only one lock object hold the
// file at a time, and asking the question meanwhile never drops the lock.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "runtime/files/FileErrors.h"
#include "runtime/files/FileWriteLock.h"
#include "support/TestSupport.h"

namespace {

TEST(LockFilesThreadTest, OneHolderAtATimeWithinAProcess) {
    testsupport::TempDir dir;
    const LockingDataLocation data((dir / "data").c_str());
    std::atomic<int> holders{0};
    std::atomic<int> taken{0};
    std::atomic<bool> overlap{false};

    constexpr int cThreads = 4;
    constexpr int cAttempts = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < cThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < cAttempts; ++i) {
                FileWriteLock lock;
                try {
                    lock.Lock(data);
                } catch (const FileLockError&) {
                    continue;
                }
                if (holders.fetch_add(1) != 0) overlap = true;
                ++taken;
                if (data.IsDataWriteLocked()) overlap = true;  // this process's own lock never counts
                holders.fetch_sub(1);
                lock.Unlock();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_FALSE(overlap);
    EXPECT_GT(taken.load(), 0);
    EXPECT_FALSE(FileWriteLock::IsHeldInThisProcess(data.WriteSideFile()));
}

}  // namespace
