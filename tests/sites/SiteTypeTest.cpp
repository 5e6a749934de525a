/*
 * Checks the small value types behind a site: its type text, its repeat schedule and the binary
 * fields of its data file. Type texts are written and parsed back, with malformed ones falling
 * back to the plain content type. The schedule tests cover lookups by index, seconds and
 * description, including the defaults for values outside the table. The field tests write bytes
 * through a receiver and read them back in the same order through a reader over a string, since
 * the layout carries no field markers.
 */
#include "sites/SiteType.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "foundation/streams/DataReader.h"
#include "foundation/streams/StringReceiver.h"
#include "sites/SiteDataFile.h"
#include "sites/SiteSchedule.h"

namespace {

enum Kind { cContent, cMaster, cOperator, cCustom };

// The first predicate that holds decides, and a type that satisfies none of them is content.
Kind KindOf(const SiteType& type) {
    if (type.IsCustomSite()) return cCustom;
    if (type.IsOperatorSite()) return cOperator;
    if (type.IsMasterActionSite()) return cMaster;
    return cContent;
}

TEST(SiteType, TextsOfEveryKind) {
    struct Row {
        SiteType type;
        const char* text;
        Kind kind;
    };
    // With the first argument false, the number, name and tag leave no trace in the text. In
    // "4294967295:a:b" the name starts after the second colon of the text and may contain further
    // colons.
    const Row rows[] = {
        {SiteType(), ">Kestle Remote Site", cContent},
        {SiteType(false, 7, "ops", "tag"), ">Kestle Remote Site", cContent},
        {SiteType(true, 0, nullptr, nullptr), ">Master Action Site", cMaster},
        {SiteType(true, 3, "ops", ""), ">Operator Action Site:3:ops", cOperator},
        {SiteType(true, 4294967295UL, "a:b", nullptr), ">Operator Action Site:4294967295:a:b", cOperator},
        // A tag makes a custom site, even with an operator name.
        {SiteType(true, 3, "ops", "Patches"), ">Custom Site:Patches", cCustom},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_STREQ(row.type.AsString().CString(), row.text);
        EXPECT_EQ(KindOf(row.type), row.kind);
        // Every text form reads back to the same type.
        SiteType parsed(row.type.AsString().CString());
        // Compares text and kind instead of using ==, because the row with 7, "ops" and "tag"
        // writes the plain content text and so cannot get those values back.
        EXPECT_STREQ(parsed.AsString().CString(), row.text);
        EXPECT_EQ(KindOf(parsed), row.kind);
    }
}

TEST(SiteType, ParseCases) {
    struct Row {
        const char* text;
        Kind kind;
        uint32_t number;
        const char* name;
    };
    // Matching is exact: a trailing blank or other case gives content, with number 0 and an empty
    // name. An empty number before the second colon counts as 0. In 32 bits 4294967300 would wrap
    // to 4, so the range has to be checked while the digits are added up.
    const Row rows[] = {
        {">Kestle Remote Site", cContent, 0, ""},
        {">Master Action Site", cMaster, 0, ""},
        {">Master Action Site ", cContent, 0, ""},
        {">master action site", cContent, 0, ""},
        {">Operator Action Site:12:ops", cOperator, 12, "ops"},
        {">Operator Action Site::ops", cOperator, 0, "ops"},
        {">Operator Action Site:12:", cOperator, 12, ""},
        {">Operator Action Site:12", cContent, 0, ""},      // no second ':'
        {">Operator Action Site:x1:ops", cContent, 0, ""},  // not a digit
        {">Operator Action Site:", cContent, 0, ""},        // nothing after ':'
        {">Operator Action Site", cContent, 0, ""},
        {">Operator Action Site 12:ops", cContent, 0, ""},
        // The largest number and the first that does not fit in 32 bits.
        {">Operator Action Site:4294967295:ops", cOperator, 4294967295u, "ops"},
        {">Operator Action Site:4294967296:ops", cContent, 0, ""},
        {">Operator Action Site:4294967300:ops", cContent, 0, ""},
        // Times ten leaves 32 bits here; it must not wrap to a small number.
        {">Operator Action Site:5000000000:ops", cContent, 0, ""},
        {">Operator Action Site:42949672950:ops", cContent, 0, ""},
        {">Custom Site:", cCustom, 0, ""},
        {">Custom Site:Patches:x", cCustom, 0, "Patches:x"},
        {">Custom Site", cContent, 0, ""},
        {">Custom SiteX", cContent, 0, ""},
        {"", cContent, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        SiteType type(row.text);
        // Has to hold before the name is compared, since the kind chooses between tag and operator
        // name.
        ASSERT_EQ(KindOf(type), row.kind);
        EXPECT_EQ(type.GetSequenceNumber(), row.number);
        const Stringy& name = row.kind == cCustom ? type.GetCustomSiteTag() : type.GetOperatorName();
        EXPECT_STREQ(name.CString(), row.name);
    }
    // The cast selects the constructor that takes text; a null text reads as content.
    EXPECT_EQ(KindOf(SiteType(static_cast<const char*>(nullptr))), cContent);
}

TEST(SiteType, EqualityIgnoresTheCachedTextAndMasterActionResets) {
    SiteType a(true, 3, "ops", nullptr);
    SiteType b(true, 3, "ops", nullptr);
    // Builds the text of `a` alone, so the two objects differ in their cached text while their
    // values agree.
    a.AsString();
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == SiteType(true, 4, "ops", nullptr));
    EXPECT_FALSE(a == SiteType(true, 3, "Ops", nullptr));
    EXPECT_FALSE(SiteType(true, 0, nullptr, "t") == SiteType(true, 0, nullptr, "T"));
    // Drops the number 3, the name and the text built earlier; a stale cache would show up as the
    // operator text below.
    a.SetMasterActionType();
    EXPECT_TRUE(a == SiteType(true, 0, nullptr, nullptr));
    EXPECT_STREQ(a.AsString().CString(), ">Master Action Site");
    EXPECT_TRUE(a.GetOperatorName().IsEmpty());
}

TEST(SiteSchedule, TheRepeatTable) {
    const char* descriptions[] = {"Fifteen Minutes", "Half Hour", "Hour",  "Eight Hours", "Half Day",  "Day",
                                  "Two Days",        "Week",      "Two Weeks", "Month",   "Two Months"};
    // A month is 28 days here: 28 * 86400 = 2419200, and two months are twice that.
    const uint32_t seconds[] = {900, 1800, 3600, 28800, 43200, 86400, 172800, 604800, 1209600, 2419200, 4838400};
    ASSERT_EQ(SiteSchedule::GetRepeatSelectionCount(), 11u);
    for (uint32_t i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(SiteSchedule::GetRepeatDescriptionFromIndex(i), descriptions[i]);
        EXPECT_EQ(SiteSchedule::GetRepeatSecondsFromIndex(i), seconds[i]);
        EXPECT_EQ(SiteSchedule::GetRepeatIndexFromSeconds(seconds[i]), i);
        // A value between two entries goes to the larger one: 1799 gives index 1 (1800) and 3599
        // gives index 2 (3600).
        EXPECT_EQ(SiteSchedule::GetRepeatIndexFromSeconds(seconds[i] - 1), i);
    }
    // An index past the end falls back to one day, whereas seconds past the end take the last
    // index, 10.
    EXPECT_EQ(SiteSchedule::GetRepeatSecondsFromIndex(11), 86400u);
    EXPECT_STREQ(SiteSchedule::GetRepeatDescriptionFromIndex(11), "Day");
    EXPECT_EQ(SiteSchedule::GetRepeatIndexFromSeconds(0), 0u);
    EXPECT_EQ(SiteSchedule::GetRepeatIndexFromSeconds(1), 0u);
    EXPECT_EQ(SiteSchedule::GetRepeatIndexFromSeconds(4838401), 10u);
    EXPECT_EQ(SiteSchedule::GetRepeatIndexFromSeconds(5000000), 10u);

    struct Row {
        const char* text;
        uint32_t seconds;
    };
    // A description matches when it is a prefix of the text, with case respected: "Hours" starts
    // with "Hour" and "Monthly" with "Month". "Daily" does not start with "Day"; it gets 86400 as
    // the default.
    const Row rows[] = {
        {"Half Day", 43200}, {"Hours", 3600},       {"Hour", 3600},      {"Two Weeks", 1209600},
        {"Two", 86400},  // no description is a prefix of "Two"
        {"Week", 604800},    {"Daily", 86400},      {"Monthly", 2419200}, {"hour", 86400},
        {"", 86400},         {"Fortnight", 86400},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(SiteSchedule::GetRepeatSecondsFromDescription(row.text), row.seconds);
    }
    EXPECT_EQ(SiteSchedule::GetRepeatSecondsFromDescription(nullptr), 86400u);
}

// A reader over a byte string.
class BytesReader : public DataReader {
public:
    explicit BytesReader(std::string bytes) : m_bytes(std::move(bytes)) {}
    bool Finished() const override { return m_at == m_bytes.size(); }
    // Copies until the buffer is full or the bytes run out. A short read does not throw here: the
    // buffer is left partly filled, and the caller has to notice. The position carries over, so
    // successive reads continue through the string.
    void operator>>(Buffer& buffer) override {
        while (!buffer.Exhausted() && m_at < m_bytes.size()) buffer << static_cast<byte>(m_bytes[m_at++]);
    }
    using DataReader::operator>>;

private:
    std::string m_bytes;
    size_t m_at = 0;
};

TEST(SiteDataFields, ScheduleFingerprintIntervalAndTimeBytes) {
    std::string out;
    StringReceiver receiver(out);
    receiver.Start();
    SiteSchedule schedule{2, 3600, 0x01020304};
    schedule.Write(receiver);
    SiteDataFile::WriteInterval(receiver, TimeInterval(0x0102030405060708LL));
    // The time is 0x123456789 seconds plus a fraction. Four bytes hold just 0x23456789, and the
    // fraction is lost.
    SiteDataFile::WriteTime(receiver, Instant(0x1'2345'6789LL * 1000000 + 999999));
    // The length 24 is given because the literal contains NULs: 12 bytes of schedule, 8 of
    // interval and 4 of time. Schedule words and the time have their high byte first (3600 is 00
    // 00 0e 10), but the interval has its low byte first.
    EXPECT_EQ(out, std::string("\0\0\0\x02\0\0\x0e\x10\x01\x02\x03\x04"
                               "\x08\x07\x06\x05\x04\x03\x02\x01"
                               "\x23\x45\x67\x89",
                               24));

    BytesReader in(out);
    SiteSchedule read;
    read.Read(in);
    EXPECT_TRUE(read == schedule);
    EXPECT_EQ(SiteDataFile::ReadInterval(in).Microseconds(), 0x0102030405060708LL);
    // Only the low 32 bits of the seconds are kept.
    EXPECT_EQ(SiteDataFile::ReadTime(in).Microseconds(), 0x23456789LL * 1000000);

    // Eight ff bytes read as a signed 64-bit value, so the result is -1 and not a huge interval.
    BytesReader negative(std::string("\xff\xff\xff\xff\xff\xff\xff\xff", 8));
    EXPECT_EQ(SiteDataFile::ReadInterval(negative).Microseconds(), -1);
    BytesReader shortInterval(std::string("\x01\x02\x03", 3));
    EXPECT_THROW(SiteDataFile::ReadInterval(shortInterval), ConstDataTooSmall);

    const InspectionFingerprint fingerprint{{0x01020304u, 0x05060708u, 0x090a0b0cu, 0xfffffffeu}};
    // Each of the four words is laid out high byte first, so 0xfffffffe ends the array as ff ff ff
    // fe.
    std::array<byte, 16> flat = SiteDataFile::Flatten(fingerprint);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(flat.data()), 16),
              std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\xff\xff\xff\xfe", 16));
    ConstBuffer cursor{ConstData(flat.data(), 16u)};
    EXPECT_TRUE(SiteDataFile::ReadInspectionFingerprint(cursor) == fingerprint);
    EXPECT_TRUE(cursor.Exhausted());
    ConstBuffer shortCursor{ConstData(flat.data(), 15u)};
    EXPECT_THROW(SiteDataFile::ReadInspectionFingerprint(shortCursor), ConstDataTooSmall);
    // A failed read consumes nothing: the cursor still has its 15 bytes.
    EXPECT_EQ(shortCursor.UnreadLength(), 15u);
}

TEST(SiteDataFields, VersionTable) {
    struct Row {
        const char* text;
        bool many;
        Notation::NotationBufferType layout;
        bool clear;
    };
    // The flags change at different versions: the action state is cleared up to 1.0.6, while the
    // many-part version starts with 1.1.0. The layout moves on its own schedule.
    const Row rows[] = {
        {">Version 1.0.5", false, Notation::cType0, true},  {">Version 1.0.6", false, Notation::cType0, true},
        {">Version 1.0.7", false, Notation::cType0, false}, {">Version 1.0.8", false, Notation::cType1, false},
        {">Version 1.0.9", false, Notation::cType2, false}, {">Version 1.1.0", true, Notation::cType2, false},
        {">Version 1.1.1", true, Notation::cType3, false},  {">Version 1.1.2", true, Notation::cCurrent, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const SiteDataFile::Version* version = SiteDataFile::FindVersion(row.text);
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(version->hasManyVersion, row.many);
        EXPECT_EQ(version->layout, row.layout);
        EXPECT_EQ(version->clearActionState, row.clear);
    }
    // The lookup takes the whole text, so other case or a trailing blank is unknown, as are the
    // numbers just outside both ends of the table.
    for (const char* unknown : {">Version 1.0.4", ">Version 1.1.3", ">version 1.1.2", ">Version 1.1.2 ", ""}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(SiteDataFile::FindVersion(unknown), nullptr);
    }
}

}  // namespace
