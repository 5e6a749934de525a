// The line-break check made ahead on a second thread: what it hands over,
// taken as the owner would, against the plain byte-by-byte check on random
// runs (rare other breaks anywhere, also at a slice's edge); a check the
// owner leaves early; and the signature splitter's digest of runs long
// enough to use it, against the plain path's.
#include "crypto/signed/BreakCheckAhead.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <random>
#include <string>
#include <thread>

#include "crypto/signed/SignatureSplitter.h"
#include "foundation/streams/LineCutter.h"
#include "foundation/streams/LineMaker.h"
#include "foundation/streams/StringReceiver.h"
#include "support/MessageTrace.h"

namespace {

const char* const cRareBreaks[] = {"\n", "\r", "\n\r", "\r\r", "\n\n"};

// CR LF lines of random letters up to `size` bytes; about one break in
// `rarity` another kind, some of them put just before or after a slice's
// edge.
std::string RandomRun(std::mt19937& random, size_t size, int rarity) {
    std::string run;
    while (run.size() < size) {
        std::string line(random() % 90, ' ');
        for (char& c : line) c = static_cast<char>('a' + random() % 26);
        run += line;
        run += random() % rarity == 0 ? cRareBreaks[random() % 5] : "\r\n";
    }
    if (run.size() > BreakCheckAhead::cSlice && random() % 3 == 0) {
        const size_t edge = BreakCheckAhead::cSlice * (1 + random() % (run.size() / BreakCheckAhead::cSlice));
        const size_t at = std::min(run.size() - 1, edge - 1 + random() % 3);
        run[at] = random() % 2 ? '\r' : '\n';
    }
    return run;
}

// Where the plain check first fails, at a slice's start as the check's
// slices fall; the run's end when it never does.
size_t FirstFailingSlice(const std::string& run) {
    const byte* const start = reinterpret_cast<const byte*>(run.data());
    const byte* const end = start + run.size();
    const byte* p = start;
    while (p != end) {
        const byte* sliceEnd = static_cast<size_t>(end - p) > BreakCheckAhead::cSlice ? p + BreakCheckAhead::cSlice : end;
        if (sliceEnd != end && sliceEnd[-1] == '\r') ++sliceEnd;
        if (!LineCutter::AllBreaksCRLFPlain(start, p, sliceEnd, end)) break;
        p = sliceEnd;
    }
    return static_cast<size_t>(p - start);
}

TEST(BreakCheckAhead, HandsOverTheCheckedPartAsThePlainCheckFindsIt) {
    std::mt19937 random(71);
    // The owner's pauses draw from a generator of their own: how often the
    // owner looks depends on the threads' timing, the runs must not.
    std::mt19937 pauses(17);
    for (int round = 0; round < 30; ++round) {
        const std::string run = RandomRun(random, random() % 3000000, 1 + static_cast<int>(random() % 200000));
        SCOPED_TRACE(::testing::Message() << "round " << round << ", " << run.size() << " bytes");
        const byte* const start = reinterpret_cast<const byte*>(run.data());
        const byte* const end = start + run.size();
        BreakCheckAhead ahead;
        if (!ahead.Start(start, end)) GTEST_SKIP() << "no second thread or processor here";
        const byte* p = start;
        while (p != end) {
            const byte* const passed = ahead.WaitPast(p);
            if (passed == p) break;
            ASSERT_GT(passed, p);
            ASSERT_LE(passed, end);
            // Never between a CR and its LF.
            ASSERT_TRUE(passed == end || passed[-1] != '\r');
            // A slow owner lets the check run further ahead meanwhile.
            if (pauses() % 4 == 0) std::this_thread::yield();
            p = passed;
        }
        ahead.Finish();
        EXPECT_EQ(static_cast<size_t>(p - start), FirstFailingSlice(run));
        EXPECT_TRUE(LineCutter::AllBreaksCRLFPlain(start, start, p, end));
        // Asked again where it stopped, the check answers the same.
        if (p != end) {
            EXPECT_EQ(ahead.WaitPast(p), p);
        }
    }
}

TEST(BreakCheckAhead, AnOwnerLeavingEarlyEndsTheCheck) {
    std::mt19937 random(5);
    const std::string run = RandomRun(random, 8000000, 1 << 30);
    const byte* const start = reinterpret_cast<const byte*>(run.data());
    for (int taken = 0; taken < 3; ++taken) {
        BreakCheckAhead ahead;
        if (!ahead.Start(start, start + run.size())) GTEST_SKIP() << "no second thread or processor here";
        const byte* p = start;
        for (int i = 0; i < taken; ++i) p = ahead.WaitPast(p);
        // The destructor stops the check and waits for its thread.
    }
}

TEST(BreakCheckAhead, OneProcessorLeavesTheCheckToTheOwner) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const std::string run(100000, 'x');
    const byte* const start = reinterpret_cast<const byte*>(run.data());
    BreakCheckAhead ahead;
    const bool started = ahead.Start(start, start + run.size());
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_FALSE(started);
}

using testsupport::PlainLines;

std::string Digested(const std::string& input, bool plain) {
    std::string digested;
    StringReceiver digests(digested);
    SignatureSplitter splitter(LineReceiver::ignore, digests, LineReceiver::ignore);
    PlainLines plainLines(splitter);
    LineMaker maker(plain ? static_cast<LineReceiver&>(plainLines) : splitter);
    maker.Start();
    maker.Receive(ConstData(input.data(), static_cast<uint32_t>(input.size())));
    maker.ReceiveEnd();
    return digested;
}

// Runs of megabytes, each received at once, so the splitter checks them
// ahead; the digest must be the plain path's whatever the breaks.
TEST(BreakCheckAhead, TheSplitterDigestsLongRunsAsThePlainPathDoes) {
    std::mt19937 random(29);
    for (int round = 0; round < 8; ++round) {
        const std::string input = RandomRun(random, 2200000 + random() % 1000000, 1 + static_cast<int>(random() % 100000));
        SCOPED_TRACE(::testing::Message() << "round " << round << ", " << input.size() << " bytes");
        EXPECT_TRUE(Digested(input, false) == Digested(input, true));
    }
}

}  // namespace
