#include "evaluation/loading/WinVersion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

WinVersion Parse(const char* text) { return WinVersionFromString(text, static_cast<uint32_t>(std::strlen(text))); }

struct Parsed {
    const char* text;
    uint16_t parts[4];
    uint32_t count;
};

TEST(WinVersion, ParsesTextsOfOneToFourParts) {
    const Parsed rows[] = {
        {"7.1.8.13", {7, 1, 8, 13}, 4},
        {"7,1,8,13", {7, 1, 8, 13}, 4},
        {"7,1", {7, 1, 0, 0}, 2},
        {"65535", {65535, 0, 0, 0}, 1},
        {"7.", {7, 0, 0, 0}, 2},
        {".5", {0, 5, 0, 0}, 2},
        {"0.0.0.0", {0, 0, 0, 0}, 4},
        // Invalid texts: all parts 0 with count 4.
        {"", {0, 0, 0, 0}, 4},
        {"65536", {0, 0, 0, 0}, 4},
        {"7.1.8.13.1", {0, 0, 0, 0}, 4},
        {"7.1.8.13.", {0, 0, 0, 0}, 4},
        {"7.1a", {0, 0, 0, 0}, 4},
        {" 7", {0, 0, 0, 0}, 4},
        {"-1", {0, 0, 0, 0}, 4},
    };
    for (const Parsed& row : rows) {
        SCOPED_TRACE(row.text);
        WinVersion v = Parse(row.text);
        EXPECT_EQ(v.Count(), row.count);
        for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(v.Part(i), row.parts[i]) << "part " << i;
    }
    EXPECT_EQ(WinVersionFromString(nullptr, 3).Count(), 4u);
    // The length bounds the text: a NUL inside is a bad character.
    EXPECT_EQ(WinVersionFromString("7.1\0x", 5).Part(0), 0);
    EXPECT_EQ(WinVersionFromString("7.1.8.13", 3).Count(), 2u);
}

TEST(WinVersion, TextFormHoldsTheGivenParts) {
    EXPECT_STREQ(Parse("7,1").AsString().CString(), "7.1");
    EXPECT_STREQ(Parse("7.1.8.13").AsString().CString(), "7.1.8.13");
    EXPECT_STREQ(Parse("65535").AsString().CString(), "65535");
    EXPECT_STREQ(WinVersion().AsString().CString(), "0.0.0.0");
}

struct Compared {
    const char* a;
    const char* b;
    bool equal;
    bool less;
    bool lessOrEqual;
};

TEST(WinVersion, ComparesOnlyThePartsBothGive) {
    const Compared rows[] = {
        {"7.1.8.13", "7.1.8.13", true, false, true},
        {"7.1", "7.1.8.13", true, false, true},
        {"7.1.8.13", "7.1", true, false, true},
        {"7.1.8.12", "7.1.8.13", false, true, true},
        {"7.1.8.13", "7.1.8.12", false, false, false},
        {"7.2", "7.1.8.13", false, false, false},
        {"6.9.9.9", "7", false, true, true},
        {"10", "9.9", false, false, false},
    };
    for (const Compared& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " vs " + row.b);
        WinVersion a = Parse(row.a);
        WinVersion b = Parse(row.b);
        EXPECT_EQ(a == b, row.equal);
        EXPECT_EQ(a != b, !row.equal);
        EXPECT_EQ(a < b, row.less);
        EXPECT_EQ(a <= b, row.lessOrEqual);
    }
}

}  // namespace
