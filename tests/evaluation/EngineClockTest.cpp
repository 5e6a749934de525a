// The engine's clock and client inspectors through the built library, with
// the clock, the zone, the server's date, the boot time, the version and the
// console user fixed by the test context: times, intervals and their
// arithmetic, "as string", "first n of", versions, and the dates checked
// against Python's mail dates.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "engine/EngineInterface.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "support/EngineTestContext.h"
#include "support/TestSupport.h"

namespace {

using R = RawInspectorEvaluator;
using testsupport::EngineTestContext;

constexpr int64_t cSecond = 1000000;
// Sunday 27 December 2026, 16:23:24.5 UTC.
constexpr int64_t cNow = 1798388604 * cSecond + cSecond / 2;
constexpr int32_t cPacific = -8 * 3600;

class EngineClock : public testing::Test {
protected:
    void SetUp() override {
        testsupport::LoadBuiltEngine();
        R::Clear_Inspector_Caches(nullptr);
        m_context.now = cNow;
        m_context.zoneOffset = cPacific;
    }

    struct Answer {
        std::string type;
        std::vector<std::string> values;
        std::string failure;  // the class name of what was thrown, or ""
    };
    Answer Ask(const std::string& text) {
        Answer answer;
        InspectorExpression* handle = R::Create_New_Inspector_Expression(&m_context);
        try {
            R::Add_Text_To_Inspector_Expression(handle, text.data(), static_cast<uint32_t>(text.size()));
            R::End_Text_Of_Inspector_Expression(handle);
            InspectorSpan span = {nullptr, nullptr};
            R::Precoercion_Type_Name_Of_Inspector_Expression(handle, &span);
            answer.type.assign(span.begin, span.end);
            R::Coerce_Inspector_Expression(handle, "string", "string");
            for (const void* v = R::First_Value_Of_Inspector_Expression(handle); v;
                 v = R::Next_Value_Of_Inspector_Expression(handle)) {
                auto value = static_cast<const InspectorStringValue*>(v);
                answer.values.emplace_back(value->bytes, value->length);
            }
        } catch (const DebuggableException& e) {
            answer.failure = e.what();
        }
        R::Delete_Inspector_Expression(handle);
        return answer;
    }
    std::string One(const std::string& text) {
        Answer answer = Ask(text);
        if (!answer.failure.empty()) return "throws " + answer.failure;
        return answer.values.size() == 1 ? answer.values[0] : "values: " + std::to_string(answer.values.size());
    }

    EngineTestContext m_context;
};

TEST_F(EngineClock, TimesAndIntervals) {
    m_context.serverTime = cNow + 90 * cSecond;
    struct Row {
        const char* text;
        const char* type;
        const char* value;
    };
    const Row rows[] = {
        // Now in the local zone, and as text.
        {"now", "time", "Sun, 27 Dec 2026 08:23:24 -0800"},
        {"now as string", "string", "Sun, 27 Dec 2026 08:23:24 -0800"},
        {"first 3 of (now as string)", "string", "Sun"},
        {"\"Mon Wed Fri\" contains first 3 of (now as string)", "boolean", "False"},
        {"\"Sat Sun\" contains first 3 of (now as string)", "boolean", "True"},
        {"first 0 of \"abc\"", "string", ""},
        {"first 3 of \"abc\"", "string", "abc"},
        // The intervals and their arithmetic.
        {"day", "time interval", "1 day, 00:00:00"},
        {"3 * day + 2 * hour", "time interval", "3 days, 02:00:00"},
        {"8 * hour + 30 * minute", "time interval", "08:30:00"},
        {"day mod (7 * hour)", "time interval", "03:00:00"},
        {"minute - hour", "time interval", "-00:59:00"},
        {"day / hour", "integer", "24"},
        {"day / 48", "time interval", "00:30:00"},
        {"hour * 2 = 120 * minute", "boolean", "True"},
        {"17 mod 5", "integer", "2"},
        {"(0 - 17) mod 5", "integer", "-2"},
        // The local time of day, as the time-range clause reckons it.
        {"(now - local time \"1 jan 1970 00:00:00\") mod day", "time interval", "08:23:24.500000"},
        {"(now - local time \"1 jan 1970 00:00:00\") mod day >= (8 * hour + 23 * minute)", "boolean", "True"},
        {"(now - local time \"1 jan 1970 00:00:00\") mod day <= (8 * hour + 23 * minute)", "boolean", "False"},
        // Times read in the local zone unless they name one.
        {"local time \"27 Dec 2026 08:00:00\"", "time", "Sun, 27 Dec 2026 08:00:00 -0800"},
        {"local time \"Mon, 15 Jan 2024 10:30:45 +0100\"", "time", "Mon, 15 Jan 2024 10:30:45 +0100"},
        {"local time \"15 january 2024 10:30 GMT\"", "time", "Mon, 15 Jan 2024 10:30:00 +0000"},
        {"now - local time \"27 Dec 2026 08:00:00\"", "time interval", "00:23:24.500000"},
        {"now + day", "time", "Mon, 28 Dec 2026 08:23:24 -0800"},
        {"now - 9 * hour", "time", "Sat, 26 Dec 2026 23:23:24 -0800"},
        {"now > local time \"Sun, 27 Dec 2026 16:23:24 +0000\"", "boolean", "True"},
        {"now < local time \"Sun, 27 Dec 2026 16:23:25 +0000\"", "boolean", "True"},
        // The server's date and the boot time, from the context.
        {"apparent registration server time", "time", "Sun, 27 Dec 2026 16:24:54 +0000"},
        {"apparent registration server time - now", "time interval", "00:01:30"},
        {"exists boot time of operating system", "boolean", "False"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        Answer answer = Ask(row.text);
        EXPECT_EQ(answer.failure, "");
        EXPECT_EQ(answer.type, row.type);
        EXPECT_EQ(answer.values, std::vector<std::string>{row.value});
    }
    m_context.bootTime = cNow - 3600 * cSecond;
    EXPECT_EQ(One("boot time of operating system"), "Sun, 27 Dec 2026 15:23:24 +0000");
    EXPECT_EQ(One("now - boot time of operating system"), "01:00:00");
}

TEST_F(EngineClock, TheUserAndTheClientVersion) {
    EXPECT_EQ(One("exists current user"), "False");
    EXPECT_EQ(One("name of current user"), "throws NoSuchObject");
    m_context.currentUser = "alice";
    EXPECT_EQ(One("exists current user"), "True");
    EXPECT_EQ(One("name of current user"), "alice");
    EXPECT_EQ(Ask("version of client").type, "version");
    struct Row {
        const char* text;
        const char* value;
    };
    // Versions compare part by part as numbers, over the parts both give.
    const Row rows[] = {
        {"version of client", "7.1.8.13"},
        {"version of client >= \"7.1.8.13\"", "True"},
        {"version of client >= \"7.1.8.9\"", "True"},
        {"version of client >= \"7.1.8.14\"", "False"},
        {"version of client < \"10\"", "True"},
        {"version of client >= \"7.2\"", "False"},
        {"version of client = \"7.1\"", "True"},
        {"version of client > \"007.01.08.12\"", "True"},
        {"\"7.1.9\" > version of client", "True"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(One(row.text), row.value);
    }
    m_context.clientVersion = "9.0";
    EXPECT_EQ(One("version of client >= \"7.1.8.13\""), "True");
}

TEST_F(EngineClock, RefusesWhatIsNotDefined) {
    struct Row {
        const char* text;
        const char* failure;
    };
    const Row rows[] = {
        {"now + now", "OperationNotDefined"},
        {"hour * hour", "OperationNotDefined"},
        {"now * 2", "OperationNotDefined"},
        {"hour mod 2", "OperationNotDefined"},
        {"1 mod 0", "OperationNotDefined"},
        {"day mod (0 * hour)", "OperationNotDefined"},
        {"now > 3", "IncompatibleTypes"},
        {"now = \"Sun\"", "IncompatibleTypes"},
        {"version of client contains \"7\"", "IncompatibleTypes"},
        {"now as integer", "OperationNotDefined"},
        {"first 5 of \"abc\"", "NoSuchObject"},
        {"first (0 - 1) of \"abc\"", "OperationNotDefined"},
        {"first 3 of 12345", "OperationNotDefined"},
        {"first \"3\" of \"abc\"", "ParsingFailure"},
        {"local time \"31 feb 2024 00:00\"", "NoSuchObject"},
        {"local time \"15 jan 2024 24:00\"", "NoSuchObject"},
        {"local time \"15 jan 2024 10:30 +01\"", "NoSuchObject"},
        {"local time \"15 jan 2024 10:30 PST\"", "NoSuchObject"},
        {"local time \"\"", "NoSuchObject"},
        {"local time \"Sunday\"", "NoSuchObject"},
        {"version of file \"x\"", "OperationNotDefined"},
        {"boot time of client", "OperationNotDefined"},
        {"(1; 2) mod 2", "SingularExpressionRequired"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Ask(row.text).failure, row.failure);
    }
    // A context without the clock facet is no context for "now".
    class NoClock : public InspectorContext {} bare;
    InspectorExpression* handle = R::Create_New_Inspector_Expression(&bare);
    R::Add_Text_To_Inspector_Expression(handle, "now", 3);
    R::End_Text_Of_Inspector_Expression(handle);
    R::Coerce_Inspector_Expression(handle, "string", "string");
    EXPECT_THROW(R::First_Value_Of_Inspector_Expression(handle), NoInspectorContext);
    R::Delete_Inspector_Expression(handle);
}

TEST_F(EngineClock, SummerTimeIsTheZoneOfTheInstant) {
    // Pacific time: summer time (-0700) from 8 March 2026 10:00 UTC to
    // 1 November 2026 09:00 UTC.
    m_context.zoneChanges = {{1772964000 * cSecond, -7 * 3600}, {1793523600 * cSecond, cPacific}};
    EXPECT_EQ(One("local time \"1 jul 2026 12:00:00\""), "Wed, 01 Jul 2026 12:00:00 -0700");
    EXPECT_EQ(One("local time \"1 dec 2026 12:00:00\""), "Tue, 01 Dec 2026 12:00:00 -0800");
    // The first local hour of summer time, read across the change.
    EXPECT_EQ(One("local time \"8 mar 2026 03:30:00\" - local time \"8 mar 2026 01:30:00\""), "01:00:00");
    m_context.now = 1782907200 * cSecond;  // 1 July 2026 12:00 UTC
    EXPECT_EQ(One("now"), "Wed, 01 Jul 2026 05:00:00 -0700");
}

TEST_F(EngineClock, DatesAgreeWithPythonsMailDates) {
    struct Case {
        int64_t seconds;
        int32_t offset;
    };
    // Leap days, the first second, centuries, zones on both sides and of
    // half hours.
    const Case cases[] = {{0, 0},          {951782400, 0},      {951868799, -18000},  {1709164800, 19800},
                          {4102444799, 0}, {4107542400, -3600}, {1798388604, cPacific}, {-86400, 3600},
                          {253402300799, 0}};
    std::vector<std::string> arguments;
    for (const Case& c : cases) {
        arguments.push_back("write:" + std::to_string(c.seconds) + ":" + std::to_string(c.offset));
    }
    const testsupport::ProcessResult written = testsupport::RunPython("evaluation/engine_dates.py", arguments);
    ASSERT_EQ(written.exitCode, 0);
    std::istringstream lines(written.output);
    std::vector<std::string> texts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        std::string expected;
        std::getline(lines, expected);
        texts.push_back(expected);
        m_context.now = c.seconds * cSecond;
        m_context.zoneOffset = c.offset;
        // The engine writes the instant as Python does...
        EXPECT_EQ(One("now as string"), expected);
        // ... and reads Python's text back to the same instant.
        EXPECT_EQ(One("(local time \"" + expected + "\" - local time \"1 jan 1970 00:00 +0000\") / second"),
                  std::to_string(c.seconds));
    }
    // Texts Python reads, with the engine's reading of them.
    const std::vector<std::string> read = {"Mon, 15 Jan 2024 10:30:45 +0100", "29 Feb 2024 23:59 -0930",
                                           "Thu, 1 Jan 1970 00:00:00 GMT", "31 Dec 9999 23:59:59 +0000"};
    arguments.clear();
    for (const std::string& text : read) arguments.push_back("read:" + text);
    const testsupport::ProcessResult instants = testsupport::RunPython("evaluation/engine_dates.py", arguments);
    ASSERT_EQ(instants.exitCode, 0);
    std::istringstream seconds(instants.output);
    for (const std::string& text : read) {
        SCOPED_TRACE(text);
        std::string expected;
        std::getline(seconds, expected);
        EXPECT_EQ(One("(local time \"" + text + "\" - local time \"1 jan 1970 00:00 +0000\") / second"), expected);
    }
}

TEST_F(EngineClock, FingerprintsFollowTheClock) {
    InspectorExpression* handle = R::Create_New_Inspector_Expression(&m_context);
    const std::string text = "now > local time \"27 Dec 2026 08:00:00\"";
    R::Add_Text_To_Inspector_Expression(handle, text.data(), static_cast<uint32_t>(text.size()));
    R::End_Text_Of_Inspector_Expression(handle);
    R::Coerce_Inspector_Expression(handle, "boolean", "boolean");
    InspectionFingerprint fingerprint = {};
    ASSERT_NE(R::First_Value_Of_Inspector_Expression_With_Fingerprint(handle, &fingerprint), nullptr);
    EXPECT_EQ(R::Next_Value_Of_Inspector_Expression_With_Fingerprint(handle, &fingerprint), nullptr);
    EXPECT_TRUE(R::Inspector_Expression_Seems_Unchanged(handle, fingerprint));
    // Another zone moves the local time read; another instant moves now.
    m_context.zoneOffset = 0;
    EXPECT_FALSE(R::Inspector_Expression_Seems_Unchanged(handle, fingerprint));
    m_context.zoneOffset = cPacific;
    m_context.now += cSecond;
    EXPECT_FALSE(R::Inspector_Expression_Seems_Unchanged(handle, fingerprint));
    R::Delete_Inspector_Expression(handle);
}

}  // namespace
