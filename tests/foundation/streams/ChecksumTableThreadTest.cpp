// The CRC table is the one piece of shared state of the checksums: the first
// receivers made on several threads at once must all find one table, built
// once under its lock (ThreadSanitizer runs this test).
#include "foundation/streams/ChecksumReceiver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(ChecksumTableThread, FirstUsesOnManyThreadsShareOneTable) {
    constexpr int cThreads = 8;
    std::atomic<bool> go{false};
    std::vector<const uint32_t*> tables(cThreads);
    std::vector<uint32_t> checksums(cThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < cThreads; ++i) {
        threads.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            ChecksumReceiver receiver;
            StartReceiveAndEnd(receiver, ConstData("123456789"));
            checksums[i] = receiver.Checksum();
            tables[i] = i % 2 ? ChecksumReceiver::Table() : ChecksumReceiver::MakeTable();
        });
    }
    go.store(true);
    for (std::thread& thread : threads) thread.join();
    for (int i = 0; i < cThreads; ++i) {
        EXPECT_EQ(checksums[i], 0xFC891918u);
        EXPECT_EQ(tables[i], tables[0]);
    }
}

}  // namespace
