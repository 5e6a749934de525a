#include "runtime/processes/MeasureLogger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/processes/MeasureLoggerStream.h"
#include "runtime/processes/ProcessCounts.h"

namespace {

struct Identity {
    std::string path;
    std::string name;
    int64_t startTime;
    uint32_t count;
};

std::vector<Identity> Listed(const ProcessCounts& counts) {
    std::vector<Identity> listed;
    for (ProcessIdentity* identity = counts.First(); identity; identity = identity->next) {
        listed.push_back({identity->path, identity->name, identity->startTime.Microseconds(), identity->count});
    }
    return listed;
}

// An identity is its path, name and process start time; paths and names are
// compared ignoring ASCII case, and a second add of the same identity leaves
// the first (and its count) alone.
TEST(ProcessCountsTest, AddsEachIdentityOnce) {
    struct Add {
        const char* path;
        const char* name;
        int64_t startTime;
        uint32_t count;
        bool added;
    };
    const Add adds[] = {
        {"/usr/bin/app", "1.0", 100, 2, true},
        {"/USR/BIN/APP", "1.0", 100, 5, false},
        {"/usr/bin/app", "1.0A", 100, 1, true},
        {"/usr/bin/app", "1.0a", 100, 7, false},
        {"/usr/bin/app", "1.0", 101, 3, true},
        {"/usr/bin/app2", "1.0", 100, 4, true},
        {"", "", 0, 1, true},
        {"", "", 0, 9, false},
    };
    ProcessCounts counts;
    size_t expected = 0;
    for (const Add& add : adds) {
        SCOPED_TRACE(std::string(add.path) + " " + add.name + " " + std::to_string(add.startTime));
        counts.AddIdentify(ConstData(add.path), ConstData(add.name), Instant(add.startTime), add.count);
        if (add.added) ++expected;
        std::vector<Identity> listed = Listed(counts);
        ASSERT_EQ(listed.size(), expected);
        if (!add.added) continue;
        // The newest comes first.
        EXPECT_EQ(listed.front().path, add.path);
        EXPECT_EQ(listed.front().count, add.count);
    }
    ProcessIdentity* first = counts.Find(ConstData("/usr/bin/APP"), ConstData("1.0"), Instant(100));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->count, 2u) << "the later add of the same identity did not replace it";
    EXPECT_EQ(first->path, "/usr/bin/app");

    counts.ZeroCounts();
    for (const Identity& identity : Listed(counts)) EXPECT_EQ(identity.count, 0u);
    EXPECT_EQ(Listed(counts).size(), expected) << "zeroing keeps the identities";
    counts.Reset();
    EXPECT_EQ(counts.First(), nullptr);
}

// Starts count up (a new identity first), ends count down while there is an
// instance to end; an end without one, and the range types, change nothing.
TEST(ProcessCountsTest, UpdateCountsFollowsStartsAndEnds) {
    using T = LogMeasureEventType;
    struct Step {
        T type;
        const char* path;
        int64_t startTime;
        bool returned;
        uint32_t countAfter;  // of the identity {path, "", startTime}
    };
    const Step steps[] = {
        {T::AppEnd, "/bin/app", 100, false, 0},   {T::AppStart, "/bin/app", 100, true, 1},
        {T::AppStart, "/BIN/APP", 100, true, 2},  {T::AppEnd, "/bin/app", 100, true, 1},
        {T::AppEnd, "/bin/app", 101, false, 0},   {T::RangeEnd, "/bin/app", 100, false, 1},
        {T::AppEnd, "/bin/app", 100, true, 0},    {T::AppEnd, "/bin/app", 100, false, 0},
        {T::AppStart, "/bin/app", 100, true, 1},
    };
    ProcessCounts counts;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.path) + " " + std::to_string(step.startTime) + " type " +
                     std::to_string(static_cast<uint32_t>(step.type)));
        ProcessIdentity* identity =
            counts.UpdateCounts(step.type, ConstData(step.path), ConstData(""), Instant(step.startTime));
        EXPECT_EQ(identity != nullptr, step.returned);
        ProcessIdentity* found = counts.Find(ConstData(step.path), ConstData(""), Instant(step.startTime));
        EXPECT_EQ(found ? found->count : 0u, step.countAfter);
        if (identity) {
            EXPECT_EQ(identity, found);
        }
    }
    EXPECT_EQ(Listed(counts).size(), 1u) << "ends never add an identity";
}

TEST(MeasureLoggerStreamTest, StartAndTheThreePreparations) {
    MeasureLoggerStream stream;
    EXPECT_FALSE(stream.IsStarted());
    stream.SetPosition(77);
    stream.SetFlushed(true);
    stream.SetHasInitialCounts(true);
    stream.Start(Instant(5000));
    EXPECT_TRUE(stream.IsStarted());
    EXPECT_EQ(stream.Position(), 0u);
    EXPECT_EQ(stream.StartTime(), Instant(5000));
    EXPECT_EQ(stream.EndTime(), Instant(5000));
    EXPECT_TRUE(stream.WantsInitialCounts());
    EXPECT_FALSE(stream.HasInitialCounts());
    EXPECT_FALSE(stream.IsFlushed());

    stream.Counts().AddIdentify(ConstData("app"), ConstData(""), Instant(), 3);
    stream.PrepareForInitialCounts(Instant(6000));
    EXPECT_EQ(stream.QueuedType(), LogMeasureEventType::AppStart);
    EXPECT_EQ(stream.QueuedTime(), Instant(6000));
    EXPECT_EQ(stream.QueuedIdentity(), stream.Counts().First());
    EXPECT_TRUE(stream.RangeStartPending());

    stream.PrepareForFlushCounts(Instant(9000));
    EXPECT_EQ(stream.QueuedType(), LogMeasureEventType::AppEnd);
    EXPECT_EQ(stream.QueuedTime(), Instant(9000));
    EXPECT_EQ(stream.EndTime(), Instant(9000));
    EXPECT_TRUE(stream.RangeEndPending());
    EXPECT_EQ(stream.Counts().First()->count, 3u) << "the counts are given as ends, not dropped";

    stream.PrepareEmptyRange(Instant(100), Instant(200));
    EXPECT_EQ(stream.Counts().First()->count, 0u);
    EXPECT_EQ(stream.QueuedIdentity(), nullptr);
    EXPECT_EQ(stream.StartTime(), Instant(100));
    EXPECT_EQ(stream.EndTime(), Instant(200));
    EXPECT_TRUE(stream.RangeStartPending());
    EXPECT_TRUE(stream.RangeEndPending());
}

// The base logger records and finds nothing; its rewind time is 0 until set.
class BaseLogger : public MeasureLogger {};

TEST(MeasureLoggerTest, TheBaseRecordsNothingAndHoldsARewindTime) {
    BaseLogger logger;
    EXPECT_EQ(logger.RewindTime(), Instant());
    logger.RecordEventApp(LogMeasureEventType::AppStart, Instant(1), 0, ConstData("app"), ConstData("/bin/app"),
                          Instant());
    MeasureLoggerStream stream;
    stream.Start(Instant(1));
    EXPECT_FALSE(logger.FindAppEvent("app", 3, stream));
    logger.SetRewindTime(Instant(42));
    EXPECT_EQ(logger.RewindTime(), Instant(42));
    // The event kinds keep their numbers: 1 start, 2 end.
    EXPECT_EQ(static_cast<uint32_t>(LogMeasureEventType::AppStart), 1u);
    EXPECT_EQ(static_cast<uint32_t>(LogMeasureEventType::AppEnd), 2u);
}

}  // namespace
