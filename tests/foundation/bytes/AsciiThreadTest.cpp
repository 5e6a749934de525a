// The shared constants (named sets, case filters, the kept case-table check)
// are built on first use; threads racing to that first use all get the same,
// fully built object. Run under ThreadSanitizer as well.
#include "foundation/bytes/Ascii.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct Seen {
    const ByteSet* printable = nullptr;
    const ByteSet* punctuation = nullptr;
    const ByteSet* all = nullptr;
    const DataFilter* lowering = nullptr;
    uint32_t punctuationCount = 0;
    bool tablesCorrect = false;
};

TEST(AsciiThreads, FirstUseFromManyThreadsBuildsOneObject) {
    constexpr int cThreads = 8;
    std::atomic<bool> go{false};
    std::vector<Seen> seen(cThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < cThreads; ++i) {
        threads.emplace_back([&go, &seen, i] {
            while (!go.load()) std::this_thread::yield();
            Seen& mine = seen[i];
            mine.printable = &Ascii::Printable();
            mine.punctuation = &Ascii::Punctuation();
            mine.punctuationCount = mine.punctuation->Count();
            mine.all = &ByteSet::All();
            mine.lowering = &Ascii::LowerCase();
            mine.tablesCorrect = Ascii::CaseTablesAreCorrect();
        });
    }
    go = true;
    for (std::thread& thread : threads) thread.join();
    for (const Seen& s : seen) {
        EXPECT_EQ(s.printable, seen[0].printable);
        EXPECT_EQ(s.punctuation, seen[0].punctuation);
        EXPECT_EQ(s.punctuationCount, 32u);
        EXPECT_EQ(s.all, seen[0].all);
        EXPECT_EQ(s.lowering, seen[0].lowering);
        EXPECT_TRUE(s.tablesCorrect);
    }
}

}  // namespace
