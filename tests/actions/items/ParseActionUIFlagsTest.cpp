// The "action-ui-1" flag reader: what it answers and which of the four
// ActionData flags it has stored when it stops.
#include "actions/items/ParseActionUIFlags.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// given, requireUser, preview, cancellable as four digits.
std::string Flags(const ActionData& data) {
    return std::to_string(data.m_uiGiven) + std::to_string(data.m_uiRequireUser) + std::to_string(data.m_uiPreview) +
           std::to_string(data.m_uiCancellable);
}

TEST(ParseActionUIFlags, ValuesAndWhatTheyStore) {
    struct Row {
        std::string value;
        bool parsed;
        const char* stored;
    };
    const Row rows[] = {
        {"1, 0 ,1", true, "1101"},
        {"0,0,0", true, "1000"},
        {"1,1,1", true, "1111"},
        {" \t0\t,\t1 , \t0", true, "1010"},
        {"1,0,1 and anything after", true, "1101"},
        {"0,1,11", true, "1011"},
        // Two flags: both stored, the answer false.
        {"1,1", false, "1110"},
        {"0, 1 ,", false, "1010"},
        {"1,0,2", false, "1100"},
        {"1,,1", false, "1100"},
        {"1 0 1", false, "1100"},
        {"10,1", false, "1100"},
        // A first flag that is not 0 or 1 stores nothing.
        {"2,1,1", false, "0000"},
        {",1,1", false, "0000"},
        {"", false, "0000"},
        {" \t ", false, "0000"},
        {"true,1,1", false, "0000"},
        {"\n1,1,1", false, "0000"},
        // A NUL ends the value.
        {std::string("1,\0" "1,1", 6), false, "1100"},
        {std::string("\0" "1,1,1", 6), false, "0000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.value));
        ActionData data;
        EXPECT_EQ(ParseActionUIFlags(ConstData(row.value), data), row.parsed);
        EXPECT_EQ(Flags(data), row.stored);
    }
}

TEST(ParseActionUIFlags, FlagsOfAnEarlierValueAreOverwrittenOnlyAsFarAsRead) {
    ActionData data;
    ASSERT_TRUE(ParseActionUIFlags(ConstData("1,1,1"), data));
    EXPECT_FALSE(ParseActionUIFlags(ConstData("0,0"), data));
    EXPECT_EQ(Flags(data), "1001");
    EXPECT_FALSE(ParseActionUIFlags(ConstData("x"), data));
    EXPECT_EQ(Flags(data), "1001");
}

TEST(ParseActionUIFlags, ValueEndsAtTheSpanEnd) {
    const std::string text = "1,0,1";
    ActionData data;
    EXPECT_FALSE(ParseActionUIFlags(ConstData(text.data(), 4), data));
    EXPECT_EQ(Flags(data), "1100");
}

}  // namespace
