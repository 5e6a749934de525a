#include "foundation/time/RetryTimer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "support/SimulatedClock.h"

namespace {

TimeInterval Seconds(int64_t s) { return TimeInterval::Seconds(s); }
Instant At(int64_t s) { return Instant(s * TimeInterval::cMicrosecondsPerSecond); }

// A random source that returns one fixed value.
class FakeSource : public RetrySource {
public:
    uint32_t NextRandom() const override {
        ++draws;
        return random;
    }

    uint32_t random = 0;
    mutable uint32_t draws = 0;
};

constexpr uint32_t cLowest = 0;
constexpr uint32_t cHighest = RetrySource::cRandomMaximum;

class RetryTimerTest : public ::testing::Test {
protected:
    // The limits of the examples: 60 s to 600 s after failures, 1600 s after
    // a success; nothing happened yet.
    RetryTimer Timer() { return RetryTimer(Seconds(60), Seconds(600), Seconds(1600), Instant::Never(), Instant::Never(), source); }
    FakeSource source;
    SimulatedClockOverride clock{At(1000000)};
};

TEST(RetryTimerSkew, StaysBelowItsInterval) {
    EXPECT_EQ(RetryTimer::Skew(Seconds(30), 0), TimeInterval());
    EXPECT_EQ(RetryTimer::Skew(Seconds(32768), cHighest), Seconds(32767));
    EXPECT_EQ(RetryTimer::Skew(TimeInterval(100), 16384), TimeInterval(50));
    EXPECT_EQ(RetryTimer::Skew(TimeInterval(3), cHighest), TimeInterval(2));  // truncated toward zero
    EXPECT_EQ(RetryTimer::Skew(TimeInterval(-3), cHighest), TimeInterval(-2));
    EXPECT_LT(RetryTimer::Skew(Seconds(30), 0xFFFFFFFF), Seconds(30));
}

// The production source must stay within 15 bits, or the jitter of a
// minute-long limit would reach days.
TEST(RetryTimerSkew, SystemSourceGivesFifteenBits) {
    std::srand(7);
    uint32_t highest = 0;
    for (int i = 0; i < 100000; ++i) {
        uint32_t r = RetrySource::System().NextRandom();
        ASSERT_LE(r, cHighest);
        if (r > highest) highest = r;
    }
    EXPECT_GT(highest, cHighest - 64);  // and it uses the whole range
    EXPECT_LT(RetryTimer::Skew(Seconds(60)), Seconds(60));
    EXPECT_GE(RetryTimer::Skew(Seconds(60)), TimeInterval());
}

TEST_F(RetryTimerTest, DelaysAtBothEndsOfTheRandomSource) {
    struct {
        int64_t min, max, afterSuccess, gap;
        TimeInterval firstLow, firstHigh, subsequentLow, subsequentHigh, successLow, successHigh;
    } rows[] = {
        // [60, 90) after a first failure; 100 s gap: [125, 175); success (1500, 1600].
        {60, 600, 1600, 100, Seconds(60), Seconds(90) - TimeInterval(916), Seconds(125),
         Seconds(175) - TimeInterval(1526), Seconds(1600), Seconds(1500) + TimeInterval(3052)},
        // The maximum cuts the first failure's spread: [60, 70).
        {60, 70, 1600, 10, Seconds(60), Seconds(70) - TimeInterval(306), Seconds(60), Seconds(60), Seconds(1600),
         Seconds(1500) + TimeInterval(3052)},
        // A gap of 500 s lies wholly above the maximum: exactly 600 s.
        {60, 600, 1600, 500, Seconds(60), Seconds(90) - TimeInterval(916), Seconds(600), Seconds(600), Seconds(1600),
         Seconds(1500) + TimeInterval(3052)},
        // A gap of 10 s lies wholly below the minimum: exactly 60 s.
        {60, 600, 1600, 10, Seconds(60), Seconds(90) - TimeInterval(916), Seconds(60), Seconds(60), Seconds(1600),
         Seconds(1500) + TimeInterval(3052)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.min << ".." << row.max << " gap " << row.gap);
        RetryTimer timer(Seconds(row.min), Seconds(row.max), Seconds(row.afterSuccess), Instant::Never(),
                         Instant::Never(), source);
        source.random = cLowest;
        EXPECT_EQ(timer.DelayAfterFirstFailure(), row.firstLow);
        EXPECT_EQ(timer.DelayAfterSubsequentFailure(Seconds(row.gap)), row.subsequentLow);
        EXPECT_EQ(timer.DelayAfterSuccess(), row.successLow);
        source.random = cHighest;
        EXPECT_EQ(timer.DelayAfterFirstFailure(), row.firstHigh);
        EXPECT_EQ(timer.DelayAfterSubsequentFailure(Seconds(row.gap)), row.subsequentHigh);
        EXPECT_EQ(timer.DelayAfterSuccess(), row.successHigh);
        EXPECT_GT(timer.DelayAfterSuccess(), Seconds(1500));
    }
}

TEST_F(RetryTimerTest, NewTimerTriesAtOnce) {
    RetryTimer timer = Timer();
    EXPECT_LT(timer.NextTry(), At(0));
    EXPECT_FALSE(timer.LastAttemptFailed());
    // A stored failure schedules from the failure.
    RetryTimer failed(Seconds(60), Seconds(600), Seconds(1600), At(5000), At(4000), source);
    EXPECT_EQ(failed.NextTry(), At(5060));
    RetryTimer succeeded(Seconds(60), Seconds(600), Seconds(1600), At(5000), At(5000), source);
    EXPECT_EQ(succeeded.NextTry(), At(6600));
}

// Failure after failure, each attempt made at the scheduled moment: each wait
// is 1.25 to 1.75 times the one before, never past the maximum.
TEST_F(RetryTimerTest, WaitsGrowAfterConsecutiveFailures) {
    for (uint32_t random : {cLowest, cHighest / 2, cHighest}) {
        SCOPED_TRACE(random);
        source.random = random;
        RetryTimer timer(Seconds(60), Seconds(3600), Seconds(1600), Instant::Never(), Instant::Never(), source);
        Instant now = At(1000000);
        timer.MarkFailure(now);
        TimeInterval previous = timer.NextTry() - now;
        EXPECT_GE(previous, Seconds(60));
        EXPECT_LT(previous, Seconds(90));
        for (int failure = 2; failure <= 25; ++failure) {
            SCOPED_TRACE(failure);
            now = timer.NextTry();
            timer.MarkFailure(now);
            TimeInterval wait = timer.NextTry() - now;
            EXPECT_LE(wait, Seconds(3600));
            if (wait == Seconds(3600)) {
                EXPECT_GE(previous * 7 / 4, Seconds(3600) - TimeInterval(1));
            } else {
                EXPECT_GE(wait, previous + previous / 4);
                EXPECT_LE(wait, previous + previous / 4 + previous / 2);
            }
            previous = wait;
        }
        EXPECT_EQ(previous, Seconds(3600));
    }
}

TEST_F(RetryTimerTest, FailureAndSuccessRules) {
    RetryTimer timer = Timer();
    timer.MarkFailure(At(1000));
    EXPECT_EQ(timer.NextTry(), At(1060));
    EXPECT_TRUE(timer.LastAttemptFailed());
    // A moment before the last attempt changes nothing.
    timer.MarkFailure(At(999));
    EXPECT_EQ(timer.NextTry(), At(1060));
    EXPECT_EQ(timer.LastAttempt(), At(1000));
    // The second failure uses the gap: 100 s later waits 125 s at least.
    timer.MarkFailure(At(1100));
    EXPECT_EQ(timer.NextTry(), At(1225));
    timer.MarkSuccess(At(1200));
    EXPECT_EQ(timer.LastSuccess(), At(1200));
    EXPECT_EQ(timer.NextTry(), At(2800));
    EXPECT_FALSE(timer.LastAttemptFailed());
    // After a success the first-failure rule applies again.
    timer.MarkFailure(At(1300));
    EXPECT_EQ(timer.NextTry(), At(1360));
    // A late success report older than the last attempt is recorded but
    // does not reschedule.
    timer.MarkSuccess(At(1250));
    EXPECT_EQ(timer.LastSuccess(), At(1250));
    EXPECT_EQ(timer.NextTry(), At(1360));
}

TEST_F(RetryTimerTest, SetRetryTimesKeepsOrRecomputes) {
    RetryTimer timer = Timer();
    timer.MarkFailure(At(1000));  // next try 1060
    timer.SetRetryTimes(Seconds(30), Seconds(600), Seconds(1600));
    EXPECT_EQ(timer.NextTry(), At(1060));  // still within [1030, 1600]
    timer.SetRetryTimes(Seconds(120), Seconds(600), Seconds(1600));
    EXPECT_EQ(timer.NextTry(), At(1120));  // recomputed from the failure
    timer.MarkSuccess(At(2000));           // next try 3600
    timer.SetRetryTimes(Seconds(120), Seconds(600), Seconds(2000));
    EXPECT_EQ(timer.NextTry(), At(3600));
    timer.SetRetryTimes(Seconds(120), Seconds(600), Seconds(800));
    EXPECT_EQ(timer.NextTry(), At(2800));
}

TEST_F(RetryTimerTest, ValidateNextTry) {
    // A next try soon enough stays.
    clock->SetNow(At(10000));
    RetryTimer soon = Timer();
    soon.MarkFailure(At(9990));  // 10050
    soon.ValidateNextTry();
    EXPECT_EQ(soon.NextTry(), At(10050));

    // The clock went back behind the recorded attempts: they are forgotten,
    // and the schedule starts over within the minimum from now.
    RetryTimer back = Timer();
    back.MarkSuccess(At(20000));  // next try 21600
    clock->SetNow(At(10000));
    source.random = cHighest / 2;
    back.ValidateNextTry();
    EXPECT_EQ(back.LastAttempt(), Instant::Never());
    EXPECT_EQ(back.LastSuccess(), Instant::Never());
    EXPECT_GE(back.NextTry(), At(10000));
    EXPECT_LT(back.NextTry(), At(10060));

    // A next try later than the minimum from now stays while it lies in the
    // success window.
    source.random = cLowest;
    RetryTimer far = Timer();
    far.MarkSuccess(At(9000));  // next try 10600, within [9000, 10600]
    far.ValidateNextTry();
    EXPECT_EQ(far.NextTry(), At(10600));
}

TEST_F(RetryTimerTest, BumpNextTryToFuture) {
    source.random = 16384;  // half the range: half the minimum
    RetryTimer timer = Timer();
    timer.BumpNextTryToFuture(At(500));
    EXPECT_EQ(timer.NextTry(), At(530));
    timer.BumpNextTryToFuture(At(400));  // already in the future: stays
    EXPECT_EQ(timer.NextTry(), At(530));
}

}  // namespace
