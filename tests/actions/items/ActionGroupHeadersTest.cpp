// The group headers of actions and action groups: the 34-name word table,
// the set maker's number, text and string fields with the two limits' valid
// flags, the retry-period language (also its saturation far past 32 bits),
// and ReadActionGroup over items that Python's email generator wrote into
// one content file, read by their byte ranges.
#include "actions/items/ReadActionGroup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "actions/items/ActionGroupHeaderError.h"
#include "actions/items/ActionGroupHeaderSet.h"
#include "actions/items/ActionGroupHeaderSetMaker.h"
#include "actions/items/ActionGroupHeadersComplete.h"
#include "actions/items/ActionGroupMaker.h"
#include "actions/items/ActionRetryPeriodMaker.h"
#include "actions/items/GroupHeaderSets.h"
#include "formats/mime/MIMEType.h"
#include "runtime/files/FileErrors.h"
#include "support/TestSupport.h"

namespace {

using Set = ActionGroupHeaderSet;
using Fields = testsupport::GroupHeaderFields;
using testsupport::GroupHeaders;


// The retry period of a text, handed over in pieces of step bytes.
TimeInterval Period(const std::string& text, uint32_t step) {
    TimeInterval period(-1);
    ActionRetryPeriodMaker maker;
    DataReceiver& receiver = maker(period);
    receiver.Start();
    for (size_t at = 0; at < text.size(); at += step) receiver.Receive(ConstData(text.substr(at, step)));
    receiver.ReceiveEnd();
    return period;
}

TEST(ActionGroupHeaders, WordTableHoldsTheThirtyFourNamesInByteOrder) {
    const TokenTable<Set::Header>& names = Set::Names();
    EXPECT_EQ(names.GetLength(), 34u);
    EXPECT_TRUE(names.Sorted());
    EXPECT_EQ(names.DefaultValue(), Set::cOtherHeader);
    EXPECT_EQ(names["action-retry-limit"], Set::cRetryLimit);
    EXPECT_EQ(names["action-activation-constraint"], Set::cActivationConstraint);
    EXPECT_EQ(names["x-tavrel-minimum-required-client-version"], Set::cMinimumRequiredClientVersion);
    EXPECT_EQ(names["locking-exempt"], Set::cLockingExempt);
    // The table is exact: the message reader lower-cases names first.
    EXPECT_EQ(names["Action-Retry-Limit"], Set::cOtherHeader);
    EXPECT_EQ(names["action-retry-limi"], Set::cOtherHeader);
    EXPECT_EQ(names[""], Set::cOtherHeader);
    // The names in the order of their codes, 0 to 33.
    const char* const byCode[] = {
        "action-activation-constraint", "action-retry-limit", "action-try-limit",
        "action-ui-allow-postpone-seconds", "action-ui-autorun-seconds", "post-action-ui-shutdown-allow-cancel",
        "post-action-ui-shutdown-postpone-seconds", "action-distribution-period", "action-retry-delay",
        "action-start-time", "x-action-component-type", "action-active-user-requirement", "action-time-range",
        "action-day-of-week-constraint", "action-ui-1", "post-action-shutdown", "action-ui-message-title",
        "action-ui-message-text", "action-ui-progress-title", "action-ui-progress-text",
        "post-action-ui-message-title", "post-action-ui-message-text", "x-tavrel-minimum-required-client-version",
        "offer-ui-category", "offer-ui-html", "action-ui-end-user-group", "action-ui-name",
        "action-ui-remote-consoles", "action-ui-short-description", "action-ui-request-save",
        "action-ui-deadline-to-run", "action-ui-confirmation-message", "trivial-action", "locking-exempt",
    };
    static_assert(std::size(byCode) == 34);
    for (uint32_t code = 0; code < std::size(byCode); ++code) EXPECT_EQ(names[byCode[code]], code) << byCode[code];
    EXPECT_EQ(Set::KindOf(Set::cRetryDelay), Set::Kind::cText);
    EXPECT_EQ(Set::KindOf(Set::cRemoteConsoles), Set::Kind::cNumber);
    EXPECT_EQ(Set::KindOf(Set::cLockingExempt), Set::Kind::cString);
    EXPECT_EQ(Set::KindOf(Set::cOtherHeader), Set::Kind::cNone);
}

TEST(ActionGroupHeaders, LimitsAreValidOnlyWhenTheyReadAsNumbers) {
    struct Row {
        std::string value;
        bool valid;
        uint32_t number;
    };
    const Row rows[] = {
        {" 3 ", true, 3},        {"\t7\t", true, 7},      {"3a", false, 0},         {"", false, 0},
        {"   ", false, 0},       {"4294967295", true, 4294967295u}, {"4294967296", false, 0},
        {"-1", false, 0},        {"1 2", true, 12},
    };
    for (const Row& row : rows) {
        for (const char* name : {"action-retry-limit", "action-try-limit"}) {
            SCOPED_TRACE(std::string(name) + " '" + row.value + "'");
            const Set set = GroupHeaders({{name, row.value}});
            const Set::Header header = Set::Names()[name];
            EXPECT_EQ(set.Valid(header), row.valid);
            EXPECT_EQ(set.Number(header), row.number);
        }
    }
    // A later valid value marks the limit valid; a later invalid one unmarks it.
    EXPECT_TRUE(GroupHeaders({{"action-retry-limit", "x"}, {"action-retry-limit", "5"}}).Valid(Set::cRetryLimit));
    EXPECT_FALSE(GroupHeaders({{"action-retry-limit", "5"}, {"action-retry-limit", "x"}}).Valid(Set::cRetryLimit));
    // Other number fields have no flag: a bad value leaves 0.
    EXPECT_EQ(GroupHeaders({{"action-ui-autorun-seconds", "12x"}}).Number(Set::cAutorunSeconds), 0u);
    EXPECT_EQ(GroupHeaders({{"action-ui-autorun-seconds", " 12 "}}).Number(Set::cAutorunSeconds), 12u);
    EXPECT_FALSE(GroupHeaders({{"action-ui-autorun-seconds", "12"}}).Valid(Set::cAutorunSeconds));
}

TEST(ActionGroupHeadersTextFields, KeepThirtyTwoBytesAndStringsKeepAll) {
    const std::string longText = "Mon, 15 Jan 2024 10:30:45 +0100 and more";  // 40 bytes
    const std::string longString(300, 's');
    const Set set = GroupHeaders({{"action-start-time", longText},
                             {"action-ui-name", longString},
                             {"x-action-component-type", "exactly thirty-two bytes long!!!"},
                             {"unknown-field", "ignored"},
                             {"action-time-range", ""}});
    EXPECT_EQ(MakeString(set.Text(Set::cStartTime)), longText.substr(0, 32));
    EXPECT_EQ(set.String(Set::cUIName), longString);
    EXPECT_EQ(MakeString(set.Text(Set::cComponentType)), "exactly thirty-two bytes long!!!");
    EXPECT_TRUE(set.Text(Set::cTimeRange).IsEmpty());
    // A header of another kind reads as empty.
    EXPECT_TRUE(set.Text(Set::cUIName).IsEmpty());
    EXPECT_TRUE(set.String(Set::cStartTime).empty());

    // A second value replaces the first; Reset empties everything.
    Set again = set;
    ActionGroupHeaderSetMaker maker;
    maker(again);
    StartReceiveAndEnd(maker.StartField(0, "action-ui-name"), ConstData("short"));
    maker.ReceiveEnd();
    EXPECT_EQ(again.String(Set::cUIName), "short");
    EXPECT_EQ(MakeString(again.Text(Set::cStartTime)), longText.substr(0, 32));
    maker.Reset();
    EXPECT_TRUE(again.String(Set::cUIName).empty());
    EXPECT_TRUE(again.Text(Set::cStartTime).IsEmpty());
}

TEST(ActionGroupHeaders, RetryPeriodTexts) {
    struct Row {
        std::string text;
        int64_t seconds;
    };
    const Row rows[] = {
        {"2 Hours", 7200},
        {"2 HOURS", 7200},
        {"2 hour", 7200},
        {"2hours", 900},            // no space before the unit
        {"2 hours ", 900},          // a trailing blank
        {" 2 hours", 900},          // a leading blank
        {" minutes", 0},            // no digits: a count of 0
        {"15 minutes", 900},
        {"1 minute", 60},
        {"3 days", 259200},
        {"1 Week", 604800},
        {"10 seconds", 10},
        {"1 second", 1},
        {"every day", 900},
        {"", 900},
        {"7", 900},
        {"After Reboot", 900},
        {"1 day extra", 900},
        // Cut at 32 bytes: the unit word no longer ends the text.
        {"00000000000000000000000000001 hour", 900},
        {"0000000000000000000000001 hour", 3600},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("'" + row.text + "'");
        for (uint32_t step : {1u, 3u, 64u}) {
            EXPECT_EQ(Period(row.text, step), TimeInterval::Seconds(row.seconds)) << "step " << step;
        }
    }
}

TEST(ActionGroupHeaders, RetryPeriodSaturatesInsteadOfWrapping) {
    constexpr int64_t cMaxCount = std::numeric_limits<uint32_t>::max();
    // A count beyond 32 bits: wrapped, 4294967296 would be 0 and
    // 99999999999 would be 1215752191.
    EXPECT_EQ(Period("4294967296 seconds", 64), TimeInterval::Seconds(cMaxCount));
    EXPECT_EQ(Period("99999999999 seconds", 5), TimeInterval::Seconds(cMaxCount));
    EXPECT_EQ(Period("4294967295 seconds", 64), TimeInterval::Seconds(cMaxCount));
    // A product beyond the interval's range (microseconds in 64 bits): the
    // greatest interval, never a wrapped (negative or short) one.
    const TimeInterval longest(std::numeric_limits<int64_t>::max());
    EXPECT_EQ(Period("4294967295 weeks", 64), longest);
    EXPECT_EQ(Period("15250284452 weeks", 64), longest);
    // 15250 weeks is still well inside the range.
    EXPECT_EQ(Period("15250 weeks", 64), TimeInterval::Seconds(15250LL * 604800));
    // The largest count of days that fits: 2^63 microseconds are 106751991 days.
    EXPECT_EQ(Period("106751991 days", 64), TimeInterval::Seconds(106751991LL * 86400));
    EXPECT_EQ(Period("106751992 days", 64), longest);
}

TEST(ActionGroupHeaders, RetryDelayOfTheSet) {
    EXPECT_TRUE(GroupHeaders({{"action-retry-delay", "after reboot"}}).ActionRetryDelayIsAfterReboot());
    EXPECT_EQ(GroupHeaders({{"action-retry-delay", "after reboot"}}).ActionRetryDelay(), TimeInterval());
    const Set capitalised = GroupHeaders({{"action-retry-delay", "After Reboot"}});
    EXPECT_FALSE(capitalised.ActionRetryDelayIsAfterReboot());
    EXPECT_EQ(capitalised.ActionRetryDelay(), TimeInterval::Seconds(900));
    EXPECT_EQ(GroupHeaders({}).ActionRetryDelay(), TimeInterval());
    EXPECT_EQ(GroupHeaders({{"action-retry-delay", "2 Hours"}}).ActionRetryDelay(), TimeInterval::Seconds(7200));

    // Computed once and kept; a new text is read afresh.
    Set set = GroupHeaders({{"action-retry-delay", "3 minutes"}});
    EXPECT_EQ(set.ActionRetryDelay(), TimeInterval::Seconds(180));
    EXPECT_EQ(set.ActionRetryDelay(), TimeInterval::Seconds(180));
    set.SetText(Set::cRetryDelay, "4 minutes");
    EXPECT_EQ(set.ActionRetryDelay(), TimeInterval::Seconds(240));
    // Reset clears the computed delay with the text.
    ActionGroupHeaderSetMaker maker;
    maker(set).Reset();
    EXPECT_EQ(set.ActionRetryDelay(), TimeInterval());
}

// Records what the group reader hands on.
class RecordingHeaders : public ActionGroupHeaderReceiver {
public:
    void Reset() override { events += "R;"; }
    DataReceiver& StartField(uint32_t index, ConstData name) override {
        events += std::to_string(index) + "=" + MakeString(name) + ";";
        return DataReceiver::ignore;
    }
    void ReceiveEnd() override { events += "E;"; }
    std::string events;
};

TEST(ActionGroupMakerEvents, ContentTypeIsItsOwnAndDigestPartsDefaultToMessages) {
    RecordingHeaders headers;
    ActionGroupMaker maker;
    MessageReceiver& receiver = maker(headers, LineReceiver::ignore);
    receiver.Start(0);
    StartReceiveAndEnd(receiver.StartField(0, "subject"), ConstData("s"));
    StartReceiveAndEnd(receiver.StartField(10, "content-type"), ConstData("multipart/digest; boundary=x"));
    StartReceiveAndEnd(receiver.StartField(20, "action-retry-limit"), ConstData("1"));
    EXPECT_EQ(headers.events, "R;R;0=subject;1=action-retry-limit;");
    EXPECT_EQ(maker.ContentType(), MIMEType(MIMEType::cMultipartDigest));
    // A message that follows a digest is a message/rfc822 unless it says otherwise.
    receiver.Start(30);
    EXPECT_EQ(maker.ContentType(), MIMEType(MIMEType::cMessageRFC822));
    EXPECT_THROW(receiver.StartBody(40), ActionGroupHeaderError);
    receiver.Start(50);
    EXPECT_EQ(maker.ContentType(), MIMEType(MIMEType::cTextPlain));
    StartReceiveAndEnd(receiver.StartField(50, "content-type"),
                       ConstData("multipart/related; type=\"APPLICATION/X-TAVREL-ITCLIENT-ACTION\""));
    headers.events.clear();
    EXPECT_THROW(receiver.StartBody(60), ActionGroupHeadersComplete);
    EXPECT_EQ(headers.events, "E;");
    EXPECT_THROW(receiver.ReceiveEnd(70), ActionGroupHeaderError);
}

// Items written by Python's email generator into one content file.
class ActionGroupFile : public testing::Test {
protected:
    void SetUp() override {
        const testsupport::ProcessResult written =
            testsupport::RunPython("actions/items/write_action_groups.py", {m_file});
        ASSERT_EQ(written.exitCode, 0) << written.output;
        std::istringstream lines(written.output);
        std::string name;
        uint32_t begin = 0, end = 0;
        while (lines >> name >> begin >> end) m_ranges[name] = Range<uint32_t>{begin, end};
        ASSERT_EQ(m_ranges.size(), 5u) << written.output;
    }

    Set Read(const std::string& item) {
        Set set;
        ActionGroupHeaderSetMaker maker;
        ReadActionGroup(FileLocation(m_file.c_str()), m_ranges.at(item), maker(set));
        return set;
    }

    testsupport::TempDir m_dir;
    std::string m_file = m_dir / "items.zkm";
    std::map<std::string, Range<uint32_t>> m_ranges;
};

TEST_F(ActionGroupFile, SevenPointZeroActionHeaders) {
    const Set set = Read("action");
    // "Action-Retry-Limit" is found: names arrive lower-cased.
    EXPECT_TRUE(set.Valid(Set::cRetryLimit));
    EXPECT_EQ(set.Number(Set::cRetryLimit), 3u);
    EXPECT_FALSE(set.Valid(Set::cTryLimit));  // "3a"
    EXPECT_EQ(MakeString(set.Text(Set::cRetryDelay)), "2 Hours");
    EXPECT_EQ(set.ActionRetryDelay(), TimeInterval::Seconds(7200));
    EXPECT_EQ(MakeString(set.Text(Set::cTimeRange)), "08:00:00 - 17:00:00");
    EXPECT_EQ(MakeString(set.Text(Set::cStartTime)), "Mon, 15 Jan 2024 10:30:45 +0100 ");
    std::string name = "Install the update ";
    for (int i = 0; i < 8; ++i) name += "and then restart ";
    EXPECT_EQ(set.String(Set::cUIName), name);
    EXPECT_EQ(set.Number(Set::cRemoteConsoles), 1u);
    EXPECT_EQ(set.Number(Set::cAutorunSeconds), 0u);
}

TEST_F(ActionGroupFile, MixedCaseActionTypeIsAccepted) {
    const Set set = Read("mixed-case-action");
    EXPECT_FALSE(set.Valid(Set::cRetryLimit));  // 4294967296 does not fit 32 bits
    EXPECT_TRUE(set.Valid(Set::cTryLimit));
    EXPECT_EQ(set.Number(Set::cTryLimit), 0u);
    EXPECT_EQ(MakeString(set.Text(Set::cActiveUserRequirement)), "RequireUser");
}

TEST_F(ActionGroupFile, GroupHeadersStopAtTheBody) {
    const Set set = Read("group");
    EXPECT_EQ(set.String(Set::cActivationConstraint), "world \"color\" = \"blue\"");
    EXPECT_EQ(set.String(Set::cLockingExempt), "0");
    EXPECT_EQ(MakeString(set.Text(Set::cDayOfWeekConstraint)), "Mon Wed Fri");
    // The members' own "Action-Retry-Limit" fields are never read.
    EXPECT_FALSE(set.Valid(Set::cRetryLimit));
}

TEST_F(ActionGroupFile, OtherItemsAreRefused) {
    Set set;
    ActionGroupHeaderSetMaker maker;
    for (const char* item : {"octet-stream", "other-related"}) {
        SCOPED_TRACE(item);
        EXPECT_THROW(ReadActionGroup(FileLocation(m_file.c_str()), m_ranges.at(item), maker(set)),
                     ActionGroupHeaderError);
    }
    // The bytes between two items: no body of an action.
    const Range<uint32_t> between{m_ranges.at("action").end, m_ranges.at("mixed-case-action").begin};
    EXPECT_THROW(ReadActionGroup(FileLocation(m_file.c_str()), between, maker(set)), ActionGroupHeaderError);
    // An empty range ends before any body.
    EXPECT_THROW(ReadActionGroup(FileLocation(m_file.c_str()), Range<uint32_t>{0, 0}, maker(set)),
                 ActionGroupHeaderError);
}

TEST_F(ActionGroupFile, FileErrorsPassThrough) {
    Set set;
    ActionGroupHeaderSetMaker maker;
    const std::string missing = m_dir / "missing.zkm";
    EXPECT_THROW(ReadActionGroup(FileLocation(missing.c_str()), Range<uint32_t>{0, 10}, maker(set)), FileIOError);
}

}  // namespace
