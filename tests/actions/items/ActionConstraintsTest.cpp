// The action constraints over the recording build of the engine library:
// the exact clause text each test hands the engine (read back from the
// engine's own record), the tests that decide without the engine, a clause
// the engine finds false or true, and the console user test against login
// states the test chooses through the console-login hook table.
#include "actions/items/ActionConstraints.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "actions/items/ActionGroupHeaderSetMaker.h"
#include "actions/items/ConsoleLoginHooks.h"
#include "actions/items/GroupHeaderSets.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "support/EngineTestContext.h"
#include "support/TestSupport.h"

namespace {

using Set = ActionGroupHeaderSet;
using Fields = testsupport::GroupHeaderFields;
using testsupport::GroupHeaders;
using ClauseTest = bool (*)(GuardReceiver&, const ActionGroupHeaderSet&, std::string*);


// The quoted text of a recorded Add_Text call, its escapes undone.
std::string Unquote(const std::string& line) {
    const size_t open = line.find('"');
    const size_t close = line.rfind("\", ");
    std::string text;
    for (size_t at = open + 1; at < close; ++at) {
        if (line[at] == '\\' && at + 1 < close) {
            ++at;
            text += line[at] == 'n' ? '\n' : line[at];
            continue;
        }
        text += line[at];
    }
    return text;
}

class ActionConstraints : public testing::Test {
protected:
    void SetUp() override {
        setenv("ZIV_ENGINE_RECORD", m_record.c_str(), 1);
        if (!gBound) {
            RawInspectorEvaluator::ForgetForTesting();
            ASSERT_TRUE(RawInspectorEvaluator::LoadEngine(
                FileLocation(testsupport::BuiltEngine("recording").c_str()), "libEngine.so"));
            gBound = true;
        }
        m_context.SetWorld({{"color", "blue"}});
    }
    void TearDown() override { unsetenv("ZIV_ENGINE_RECORD"); }

    // Every text handed to the engine since the last look, joined.
    std::string EngineText() {
        const std::string all = testsupport::ReadWholeFile(m_record);
        testsupport::WriteWholeFile(m_record, "");
        std::string joined;
        size_t at = 0;
        while (at < all.size()) {
            size_t end = all.find('\n', at);
            if (end == std::string::npos) end = all.size();
            const std::string line = all.substr(at, end - at);
            if (line.rfind("Add_Text_To_Inspector_Expression(", 0) == 0) joined += Unquote(line);
            at = end + 1;
        }
        return joined;
    }

    static inline bool gBound = false;
    testsupport::TempDir m_dir;
    std::string m_record = m_dir / "engine-calls.txt";
    testsupport::EngineTestContext m_context;
};

// The two halves of a time window, as the engine must receive them.
std::string AtLeast(const std::string& hour, const std::string& minute) {
    return "((now - local time \"1 jan 1970 00:00:00\") mod day >= (" + hour + " * hour + " + minute + " * minute))";
}
std::string AtMost(const std::string& hour, const std::string& minute) {
    return "((now - local time \"1 jan 1970 00:00:00\") mod day <= (" + hour + " * hour + " + minute + " * minute))";
}

TEST_F(ActionConstraints, ClauseTextsReachTheEngineByteForByte) {
    const std::string nineToFive = R"x(( (((now - local time "1 jan 1970 00:00:00") mod day >= (8 * hour + 0 * minute)) ) AND ( ((now - local time "1 jan 1970 00:00:00") mod day <= (17 * hour + 0 * minute)) ) ))x";
    const std::string overnight = R"x(( (((now - local time "1 jan 1970 00:00:00") mod day >= (22 * hour + 0 * minute)) ) OR ( ((now - local time "1 jan 1970 00:00:00") mod day <= (6 * hour + 0 * minute)) ) ))x";
    const std::string weekdays = R"x(( "Mon Wed Fri" contains first 3 of (now as string) ))x";
    const std::string delayPrefix =
        "(active count of action = 0) OR (not exists active start time of action) OR "
        "((now - active start time of action) > (";
    struct Row {
        const char* name;
        ClauseTest test;
        Fields headers;
        // The clause the engine must receive; empty: the engine is not asked.
        std::string clause;
        // Without the engine: the result and the failed clause.
        bool result = true;
        std::string failed = "";
    };
    const Row rows[] = {
        {"activation", TestActivationConstraint, {{"action-activation-constraint", "exists running application \"x\""}},
         "exists running application \"x\""},
        {"no activation", TestActivationConstraint, {}, ""},
        {"day shift", TestTimeRangeConstraint, {{"action-time-range", "08:00:00 - 17:00:00"}}, nineToFive},
        {"night shift", TestTimeRangeConstraint, {{"action-time-range", "22:00:00 - 06:00:00"}}, overnight},
        {"minutes and no gap", TestTimeRangeConstraint, {{"action-time-range", "09:30:00-18:45:00"}},
         "( (" + AtLeast("9", "30") + " ) AND ( " + AtMost("18", "45") + " ) )"},
        {"whole day", TestTimeRangeConstraint, {{"action-time-range", "00:00:00 - 23:59:59"}}, ""},
        {"whole day, seconds ignored", TestTimeRangeConstraint, {{"action-time-range", "00:00:30 - 23:59:00"}}, ""},
        {"16 characters", TestTimeRangeConstraint, {{"action-time-range", "08:00:0017:00:00"}}, ""},
        {"times that do not read", TestTimeRangeConstraint, {{"action-time-range", "8 in the morning - 5 pm!"}}, ""},
        {"days only", TestTimeRangeConstraint, {{"action-day-of-week-constraint", "Mon Wed Fri"}}, weekdays},
        {"days and a time", TestTimeRangeConstraint,
         {{"action-time-range", "08:00:00 - 17:00:00"}, {"action-day-of-week-constraint", "Mon Wed Fri"}},
         nineToFive + " AND " + weekdays},
        {"days and the whole day", TestTimeRangeConstraint,
         {{"action-time-range", "00:00:00 - 23:59:59"}, {"action-day-of-week-constraint", "Mon Wed Fri"}}, weekdays},
        {"days and a bad time", TestTimeRangeConstraint,
         {{"action-time-range", "25:00:00 - 17:00:00"}, {"action-day-of-week-constraint", "Mon Wed Fri"}}, weekdays},
        {"start time", TestStartTimeConstraint, {{"action-start-time", "Mon, 15 Jan 2024 10:30:45 +0100"}},
         "(apparent registration server time > local time \"Mon, 15 Jan 2024 10:30:45 +0100\")"},
        {"no start time", TestStartTimeConstraint, {}, ""},
        {"require user", TestActiveUserConstraint, {{"action-active-user-requirement", "RequireUser"}},
         "exists current user"},
        {"require no user", TestActiveUserConstraint, {{"action-active-user-requirement", "RequireNoUser"}},
         "not exists current user"},
        {"no user requirement", TestActiveUserConstraint, {{"action-active-user-requirement", "None"}}, ""},
        {"absent user requirement", TestActiveUserConstraint, {}, ""},
        {"lower-case requirement", TestActiveUserConstraint, {{"action-active-user-requirement", "requireuser"}}, "",
         false, "false"},
        {"retry limit", TestRetryCountConstraint, {{"action-retry-limit", " 3 "}}, "active count of action <= 3"},
        {"retry limit not a number", TestRetryCountConstraint, {{"action-retry-limit", "3a"}}, ""},
        {"retry delay in minutes", TestRetryDelayConstraint, {{"action-retry-delay", "15 minutes"}},
         delayPrefix + "15 * minute))"},
        {"retry delay in hours", TestRetryDelayConstraint, {{"action-retry-delay", "2 Hours"}},
         delayPrefix + "120 * minute))"},
        {"retry delay of an unknown unit", TestRetryDelayConstraint, {{"action-retry-delay", "2 fortnights"}},
         delayPrefix + "15 * minute))"},
        {"retry after reboot", TestRetryDelayConstraint, {{"action-retry-delay", "after reboot"}},
         "(active count of action = 0) OR (not exists active start time of action) OR "
         "(boot time of operating system > active start time of action)"},
        {"retry After Reboot", TestRetryDelayConstraint, {{"action-retry-delay", "After Reboot"}},
         delayPrefix + "15 * minute))"},
        {"retry delay beyond 32 bits of minutes", TestRetryDelayConstraint,
         {{"action-retry-delay", "4294967295 weeks"}}, "", false, "false"},
        {"largest retry delay in minutes", TestRetryDelayConstraint, {{"action-retry-delay", "4294967295 minutes"}},
         delayPrefix + "4294967295 * minute))"},
        {"no retry delay", TestRetryDelayConstraint, {}, ""},
        {"try limit", TestTryCountConstraint, {{"action-try-limit", "5"}},
         "(active count of action > 0) OR (first active count of action < 5)"},
        {"try limit 0", TestTryCountConstraint, {{"action-try-limit", "0"}}, "(active count of action > 0) OR (true)"},
        {"try limit not a number", TestTryCountConstraint, {{"action-try-limit", ""}}, ""},
        {"dependency", TestActionDependencyConstraint, {{"action-activation-constraint", "false"}}, ""},
        {"locked", TestLockedConstraint, {}, "(not locked of action lock state)"},
        {"minimum version", TestMinimumRequiredVersionConstraint,
         {{"x-tavrel-minimum-required-client-version", "7.1.8.13"}}, "(version of client >= \"7.1.8.13\")"},
        {"no minimum version", TestMinimumRequiredVersionConstraint, {}, ""},
    };
    GuardReceiver guard(&m_context);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Set headers = GroupHeaders(row.headers);
        EngineText();
        std::string failed = "untouched";
        const bool result = row.test(guard, headers, &failed);
        const std::string sent = EngineText();
        if (row.clause.empty()) {
            EXPECT_EQ(sent, "");
            EXPECT_EQ(result, row.result);
            EXPECT_EQ(failed, row.result ? "untouched" : row.failed);
            continue;
        }
        // The guard wraps the clause in parentheses of its own.
        EXPECT_EQ(sent, "(" + row.clause + ")");
        // Whatever the engine answers (its truths are checked below), a
        // false clause is the failed clause, and without a failed-clause
        // string the answer is the same.
        EXPECT_EQ(failed, result ? "untouched" : row.clause);
        EXPECT_EQ(row.test(guard, headers, nullptr), result);
    }
}

TEST_F(ActionConstraints, TheEnginesAnswerDecides) {
    struct Row {
        std::string clause;
        bool result;
    };
    const Row rows[] = {
        {"world \"color\" = \"blue\"", true},
        {"world \"color\" = \"red\"", false},
        {"(true; true)", true},
        {"(true; false)", false},  // every value must be true
        {"throw \"NoSuchObject\"", false},  // an evaluation error holds the action back too
    };
    GuardReceiver guard(&m_context);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.clause);
        std::string failed = "untouched";
        const Set headers = GroupHeaders({{"action-activation-constraint", row.clause}});
        EXPECT_EQ(TestActivationConstraint(guard, headers, &failed), row.result);
        EXPECT_EQ(failed, row.result ? "untouched" : row.clause);
    }
}

// The action the clauses ask about, as the agent's callback gives it.
InspectorActionData gAction = {};
bool CurrentAction(InspectorActionData* data) {
    *data = gAction;
    return true;
}

// Each clause the constraint tests build, evaluated by the engine against a
// clock, zone, server date, boot time, user and version the test fixes.
TEST_F(ActionConstraints, ClausesAgainstAFixedClock) {
    constexpr int64_t cSecond = 1000000;
    constexpr int64_t cMinute = 60 * cSecond;
    constexpr int64_t cHour = 60 * cMinute;
    // Sunday 27 December 2026, 00:00 UTC, and a zone eight hours west.
    constexpr int64_t cSundayMidnightUtc = 1798329600 * cSecond;
    constexpr int32_t cPacific = -8 * 3600;
    m_context.zoneOffset = cPacific;
    m_context.callbacks.GetCurrentActionData = &CurrentAction;
    const int64_t tried = cSundayMidnightUtc - 30 * cMinute;
    gAction = {};
    gAction.runCount = 1;
    gAction.tryStart = tried;
    struct Row {
        const char* name;
        ClauseTest test;
        Fields headers;
        int64_t now;  // UTC
        bool result;
        // What else the row sets: the server's date (0: now), the boot
        // time, the user, the version.
        int64_t serverTime = 0;
        int64_t bootTime = 0;
        std::string user = "";
        std::string version = "7.1.8.13";
    };
    const Fields dayShift = {{"action-time-range", "08:00:00 - 17:00:00"}};
    const Fields nightShift = {{"action-time-range", "22:00:00 - 06:00:00"}};
    const Fields weekdays = {{"action-day-of-week-constraint", "Mon Wed Fri"}};
    const Fields mondayMornings = {{"action-time-range", "08:00:00 - 12:00:00"},
                                   {"action-day-of-week-constraint", "Mon"}};
    const Fields start = {{"action-start-time", "Mon, 15 Jan 2024 10:30:45 +0100"}};
    const int64_t startUtc = 1705311045 * cSecond;
    // Local times of Sunday 27 December (UTC is eight hours later).
    auto local = [&](int64_t hours, int64_t minutes, int64_t seconds = 0) {
        return cSundayMidnightUtc + 8 * cHour + hours * cHour + minutes * cMinute + seconds * cSecond;
    };
    const Row rows[] = {
        {"day shift, before", TestTimeRangeConstraint, dayShift, local(7, 59, 59), false},
        {"day shift, at its start", TestTimeRangeConstraint, dayShift, local(8, 0), true},
        {"day shift, at its end", TestTimeRangeConstraint, dayShift, local(17, 0), true},
        {"day shift, after", TestTimeRangeConstraint, dayShift, local(17, 0, 1), false},
        {"day shift at 10:00 UTC is 02:00 here", TestTimeRangeConstraint, dayShift, cSundayMidnightUtc + 10 * cHour,
         false},
        {"night shift, late", TestTimeRangeConstraint, nightShift, local(23, 0), true},
        {"night shift, early", TestTimeRangeConstraint, nightShift, local(5, 59), true},
        {"night shift, noon", TestTimeRangeConstraint, nightShift, local(12, 0), false},
        {"weekdays on a Sunday", TestTimeRangeConstraint, weekdays, local(12, 0), false},
        {"weekdays on a Monday", TestTimeRangeConstraint, weekdays, local(24 + 12, 0), true},
        {"Monday 03:00 UTC is Sunday here", TestTimeRangeConstraint, weekdays, cSundayMidnightUtc + 27 * cHour,
         false},
        {"Monday morning", TestTimeRangeConstraint, mondayMornings, local(24 + 9, 0), true},
        {"Monday afternoon", TestTimeRangeConstraint, mondayMornings, local(24 + 13, 0), false},
        {"Sunday morning", TestTimeRangeConstraint, mondayMornings, local(9, 0), false},
        {"start time passed", TestStartTimeConstraint, start, local(0, 0), true, startUtc + cSecond},
        {"start time reached", TestStartTimeConstraint, start, local(0, 0), false, startUtc},
        {"start time ahead", TestStartTimeConstraint, start, local(0, 0), false, startUtc - cHour},
        {"user required, nobody", TestActiveUserConstraint, {{"action-active-user-requirement", "RequireUser"}},
         local(0, 0), false},
        {"user required, alice", TestActiveUserConstraint, {{"action-active-user-requirement", "RequireUser"}},
         local(0, 0), true, 0, 0, "alice"},
        {"no user required, nobody", TestActiveUserConstraint, {{"action-active-user-requirement", "RequireNoUser"}},
         local(0, 0), true},
        {"no user required, alice", TestActiveUserConstraint, {{"action-active-user-requirement", "RequireNoUser"}},
         local(0, 0), false, 0, 0, "alice"},
        {"version equal", TestMinimumRequiredVersionConstraint,
         {{"x-tavrel-minimum-required-client-version", "7.1.8.13"}}, local(0, 0), true},
        {"version older by number", TestMinimumRequiredVersionConstraint,
         {{"x-tavrel-minimum-required-client-version", "7.1.8.9"}}, local(0, 0), true},
        {"version newer", TestMinimumRequiredVersionConstraint,
         {{"x-tavrel-minimum-required-client-version", "7.1.9"}}, local(0, 0), false},
        {"client older", TestMinimumRequiredVersionConstraint,
         {{"x-tavrel-minimum-required-client-version", "7.1.8.13"}}, local(0, 0), false, 0, 0, "", "7.0.12.4"},
        {"retry delay waited", TestRetryDelayConstraint, {{"action-retry-delay", "15 minutes"}},
         tried + 15 * cMinute + cSecond, true},
        {"retry delay not yet", TestRetryDelayConstraint, {{"action-retry-delay", "15 minutes"}},
         tried + 15 * cMinute, false},
        {"retry after a reboot", TestRetryDelayConstraint, {{"action-retry-delay", "after reboot"}}, local(0, 0),
         true, 0, tried + cSecond},
        {"retry before a reboot", TestRetryDelayConstraint, {{"action-retry-delay", "after reboot"}}, local(0, 0),
         false, 0, tried - cSecond},
    };
    GuardReceiver guard(&m_context);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_context.now = row.now;
        m_context.serverTime = row.serverTime != 0 ? row.serverTime : row.now;
        m_context.bootTime = row.bootTime;
        m_context.currentUser = row.user;
        m_context.clientVersion = row.version;
        std::string failed = "untouched";
        EXPECT_EQ(row.test(guard, GroupHeaders(row.headers), &failed), row.result);
        EXPECT_EQ(failed != "untouched", !row.result);
    }
}

// The console login states a test chooses.
bool gLocalLogin = false;
bool gRemoteLogin = false;
int gLoginQuestions = 0;
bool LocalLogin() {
    ++gLoginQuestions;
    return gLocalLogin;
}
bool RemoteLogin() {
    ++gLoginQuestions;
    return gRemoteLogin;
}

class ConsoleUserConstraint : public testing::Test {
protected:
    void SetUp() override {
        m_hooks.Hooks().ExistsUILocalLogin = LocalLogin;
        m_hooks.Hooks().ExistsUIRemoteLogin = RemoteLogin;
        gLoginQuestions = 0;
    }
    HookOverride<ConsoleLoginHooks> m_hooks;
};

TEST_F(ConsoleUserConstraint, AgainstLoginStates) {
    struct Row {
        const char* requirement;  // null: no header
        bool ui1;
        uint32_t remoteConsoles;
        bool local;
        bool remote;
        bool result;
    };
    const Row rows[] = {
        {nullptr, false, 0, true, true, true},
        {"None", false, 0, true, true, true},
        {"RequireUser", false, 0, false, false, false},
        {"RequireUser", false, 0, true, false, true},
        {"RequireUser", true, 0, false, false, true},      // the UI flags stand in for a user
        {"RequireUser", false, 0, false, true, false},     // remote logins do not count...
        {"RequireUser", false, 1, false, true, true},      // ... unless remote consoles do
        {"RequireUser", false, 1, false, false, false},
        {"RequireNoUser", false, 0, false, false, true},
        {"RequireNoUser", false, 0, true, false, false},
        {"RequireNoUser", true, 0, true, false, false},
        {"RequireNoUser", false, 0, false, true, true},
        {"RequireNoUser", false, 2, false, true, false},
        {"requireuser", false, 0, true, true, false},
        {"requirenouser", false, 0, false, false, false},
        {"Anything", true, 1, true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.requirement ? row.requirement : "(none)") + " ui1 " + std::to_string(row.ui1) +
                     " consoles " + std::to_string(row.remoteConsoles) + " local " + std::to_string(row.local) +
                     " remote " + std::to_string(row.remote));
        Fields fields = {{"action-ui-remote-consoles", std::to_string(row.remoteConsoles)}};
        if (row.requirement) fields.push_back({"action-active-user-requirement", row.requirement});
        if (row.ui1) fields.push_back({"action-ui-1", "1,0,0"});
        gLocalLogin = row.local;
        gRemoteLogin = row.remote;
        uint32_t consoles = 99;
        bool requested = !row.ui1;
        std::string failed = "untouched";
        EXPECT_EQ(TestUserConstraint(GroupHeaders(fields), consoles, requested, &failed), row.result);
        EXPECT_EQ(failed, row.result ? "untouched" : row.requirement);
        EXPECT_EQ(consoles, row.remoteConsoles);
        EXPECT_EQ(requested, row.ui1);
    }
    // Remote sessions are not asked about unless remote consoles count.
    gLoginQuestions = 0;
    uint32_t consoles = 0;
    bool requested = false;
    gLocalLogin = false;
    TestUserConstraint(GroupHeaders({{"action-active-user-requirement", "RequireNoUser"}}), consoles, requested);
    EXPECT_EQ(gLoginQuestions, 1);
}

TEST(ConsoleUserConstraintDefaults, NoLoginUntilStartUpFillsTheTable) {
    HookOverride<ConsoleLoginHooks> hooks;
    hooks.Hooks() = ConsoleLoginHooks::Defaults();
    uint32_t consoles = 0;
    bool requested = false;
    EXPECT_FALSE(TestUserConstraint(GroupHeaders({{"action-active-user-requirement", "RequireUser"}}), consoles,
                                    requested));
    EXPECT_TRUE(TestUserConstraint(GroupHeaders({{"action-active-user-requirement", "RequireNoUser"},
                                            {"action-ui-remote-consoles", "1"}}),
                                   consoles, requested));
    EXPECT_EQ(consoles, 1u);
}

}  // namespace
