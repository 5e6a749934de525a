#include "evaluation/walk/EasyBackgroundReceiver.h"

#include <gtest/gtest.h>

#include "evaluation/walk/SideLinedFingerprints.h"

namespace {

constexpr TimeInterval Minutes(int64_t m) { return TimeInterval::Seconds(60 * m); }

TEST(ItemEvaluationTest, TimeToEvaluateTable) {
    struct Row {
        const char* what;
        TimeInterval period, last, thisPass, spread, change;
        bool due;
    };
    const TimeInterval hour = Minutes(60);
    const Row rows[] = {
        {"below a second always due", TimeInterval(999999), Minutes(30), Minutes(30), {}, {}, true},
        {"a second is paced", TimeInterval::Seconds(1), TimeInterval::Seconds(5), TimeInterval(5500000), {}, {}, false},
        {"never evaluated", hour, {}, Minutes(1), {}, {}, true},
        {"same slot", hour, Minutes(30), Minutes(59), {}, Minutes(45), false},
        {"next slot, changed since", hour, Minutes(30), Minutes(61), {}, Minutes(45), true},
        {"next slot, no change since", hour, Minutes(90), Minutes(125), {}, Minutes(45), false},
        {"spread moves the slot", hour, Minutes(30), Minutes(59), Minutes(15), Minutes(45), true},
        {"negative times floor down", hour, TimeInterval(-1), Minutes(1), {}, TimeInterval(-1), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(EasyBackgroundReceiver::TimeToEvaluate(row.period, row.last, row.thisPass, row.spread, row.change),
                  row.due);
    }
}

TEST(ItemEvaluationTest, FloorDivisionRoundsTowardsMinusInfinity) {
    EXPECT_EQ(EasyBackgroundReceiver::TFloor(7, 3), 2);
    EXPECT_EQ(EasyBackgroundReceiver::TFloor(-1, 3), -1);
    EXPECT_EQ(EasyBackgroundReceiver::TFloor(-3, 3), -1);
    EXPECT_EQ(EasyBackgroundReceiver::TFloor(-4, 3), -2);
}

TEST(ItemEvaluationTest, PeriodGcds) {
    // This pass lies after the last change: only gcd 0 takes the periods.
    EasyBackgroundReceiver::SetChangeTime(Minutes(1));
    EasyBackgroundReceiver::ResetEvaluationTimes(Minutes(10), Minutes(100), {});
    EXPECT_EQ(EasyBackgroundReceiver::GetNextEvaluationTimeInterval0(), TimeInterval::Seconds(1));
    EXPECT_EQ(EasyBackgroundReceiver::GetNextEvaluationTimeInterval1(), EasyBackgroundReceiver::cLargestInterval);
    EasyBackgroundReceiver::Gcd(Minutes(60));
    EasyBackgroundReceiver::Gcd(Minutes(60));
    EasyBackgroundReceiver::Gcd(Minutes(40));
    EXPECT_EQ(EasyBackgroundReceiver::GetNextEvaluationTimeInterval0(), Minutes(20));
    EXPECT_EQ(EasyBackgroundReceiver::GetNextEvaluationTimeInterval1(), EasyBackgroundReceiver::cLargestInterval);
    // A change in this pass's slot: gcd 1 takes them too; below a second counts as a second.
    EasyBackgroundReceiver::SetChangeTime(Minutes(100));
    EasyBackgroundReceiver::ResetEvaluationTimes(Minutes(10), Minutes(100), {});
    EasyBackgroundReceiver::Gcd(TimeInterval(10));
    EasyBackgroundReceiver::Gcd(Minutes(60));
    EXPECT_EQ(EasyBackgroundReceiver::GetNextEvaluationTimeInterval0(), TimeInterval::Seconds(1));
    EXPECT_EQ(EasyBackgroundReceiver::GetNextEvaluationTimeInterval1(), TimeInterval::Seconds(1));
}

TEST(ItemEvaluationTest, ClauseClassesByClassification) {
    struct Row {
        const char* text;
        uint32_t state;
    };
    const Row rows[] = {{"Applicability", 1}, {"Targeting", 2}, {"Expiration", 3}, {"Failure", 4},
                        {"targeting", 0},     {"", 0},          {"Other", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(EasyBackgroundReceiver::DetermineSubsequentRelevanceState(ConstData(row.text)), row.state);
    }
}

TEST(ItemEvaluationTest, SideLinedStateHoldsThreeFingerprints) {
    SideLinedState state;
    EXPECT_FALSE(SeemsUnchanged(state, nullptr));  // no fingerprints: never unchanged
    for (uint32_t i = 0; i < 3; ++i) AddInspectorFingerPrint(state, {{i, 2, 3, 4}});
    EXPECT_THROW(AddInspectorFingerPrint(state, {{9, 9, 9, 9}}), SideLinedStateTooManyFingerprints);
    EXPECT_EQ(GetInspectionFingerprint(state, 2).words[0], 2u);
    EXPECT_THROW(GetInspectionFingerprint(state, 3), SideLinedStateBadIndex);
}

}  // namespace
