#include "actions/items/ActionConstraints.h"

#include <limits>
#include <optional>

#include "actions/items/ConsoleLoginHooks.h"
#include "engine/EngineInterface.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/languages/TextToTime.h"
#include "foundation/time/TimeOfDay.h"

namespace {

using Set = ActionGroupHeaderSet;

// The shortest time range: two 8-character times of day and a separator.
constexpr uint32_t cMinimumTimeRangeLength = 17;
constexpr uint32_t cTimeOfDayLength = 8;

std::string Text(const Set& headers, Set::Header header) { return MakeString(headers.Text(header)); }

bool Fail(std::string* failedClause, const std::string& clause) {
    if (failedClause) *failedClause = clause;
    return false;
}

// The guard's answer to the one clause; the clause goes to failedClause when
// it is false.
bool Evaluate(GuardReceiver& guard, const std::string& clause, std::string* failedClause) {
    if (TestClause(guard, clause)) return true;
    return Fail(failedClause, clause);
}

// The seconds of a time of day since midnight must be at least (or at most)
// hour and minute.
std::string TimeOfDayBound(const char* comparison, const TimeOfDay& time) {
    return std::string("((now - local time \"1 jan 1970 00:00:00\") mod day ") + comparison + " (" +
           std::to_string(time.hour) + " * hour + " + std::to_string(time.minute) + " * minute))";
}

// The start and end of a time range, when both read as times of day.
struct Window {
    TimeOfDay start;
    TimeOfDay end;
};

std::optional<Window> ReadWindow(ConstData range) {
    if (range.Length() < cMinimumTimeRangeLength) return std::nullopt;
    try {
        return Window{TextToTimeOfDay(range.Sub(0, cTimeOfDayLength)),
                      TextToTimeOfDay(range.From(range.Length() - cTimeOfDayLength))};
    } catch (const DebuggableException&) {
        // A range the time-of-day reader refuses (for whatever reason) only
        // drops the time clause; the days still apply.
        return std::nullopt;
    }
}

// The time clause of a range; empty when the range gives none.
std::string TimeClause(ConstData range) {
    const std::optional<Window> window = ReadWindow(range);
    if (!window) return std::string();
    const TimeOfDay& start = window->start;
    const TimeOfDay& end = window->end;
    const bool wholeDay = start.hour == 0 && start.minute == 0 && end.hour == 23 && end.minute == 59;
    if (wholeDay) return std::string();
    // A window that passes midnight holds before its end or after its start.
    const char* join = end < start ? " ) OR ( " : " ) AND ( ";
    return "( (" + TimeOfDayBound(">=", start) + join + TimeOfDayBound("<=", end) + " ) )";
}

std::string TimeRangeClause(const Set& headers) {
    std::string clause = TimeClause(headers.Text(Set::cTimeRange));
    const ConstData days = headers.Text(Set::cDayOfWeekConstraint);
    if (days.IsEmpty()) return clause;
    if (!clause.empty()) clause += " AND ";
    return clause + "( \"" + MakeString(days) + "\" contains first 3 of (now as string) )";
}

}  // namespace

bool TestClause(GuardReceiver& guard, const std::string& clause) {
    guard.Reset();
    guard.Start();
    guard.Receive(ConstData(clause));
    guard.ReceiveEnd();
    guard.Test();
    return guard.Relevant();
}

bool TestActivationConstraint(GuardReceiver& guard, const ActionGroupHeaderSet& headers, std::string* failedClause) {
    const std::string& clause = headers.String(Set::cActivationConstraint);
    if (clause.empty()) return true;
    return Evaluate(guard, clause, failedClause);
}

bool TestTimeRangeConstraint(GuardReceiver& guard, const ActionGroupHeaderSet& headers, std::string* failedClause) {
    try {
        const std::string clause = TimeRangeClause(headers);
        if (clause.empty()) return true;
        return Evaluate(guard, clause, failedClause);
    } catch (const InspectorInterruption&) {
        // A stop or a yield of the evaluation is no verdict on the window.
        throw;
    } catch (const DebuggableException&) {
        // Whatever goes wrong with the window holds the action back for now;
        // the next re-test builds the clause again.
        return Fail(failedClause, "false");
    }
}

bool TestStartTimeConstraint(GuardReceiver& guard, const ActionGroupHeaderSet& headers, std::string* failedClause) {
    const std::string start = Text(headers, Set::cStartTime);
    if (start.empty()) return true;
    return Evaluate(guard, "(apparent registration server time > local time \"" + start + "\")", failedClause);
}

bool TestActiveUserConstraint(GuardReceiver& guard, const ActionGroupHeaderSet& headers, std::string* failedClause) {
    const ConstData requirement = headers.Text(Set::cActiveUserRequirement);
    if (requirement.IsEmpty()) return true;
    if (requirement == ConstData("RequireUser")) return Evaluate(guard, "exists current user", failedClause);
    if (requirement == ConstData("RequireNoUser")) return Evaluate(guard, "not exists current user", failedClause);
    if (requirement == ConstData("None")) return true;
    return Fail(failedClause, "false");
}

bool TestUserConstraint(const ActionGroupHeaderSet& headers, uint32_t& remoteConsoles, bool& uiRequested,
                        std::string* failedClause) {
    const ConstData requirement = headers.Text(Set::cActiveUserRequirement);
    remoteConsoles = headers.Number(Set::cRemoteConsoles);
    uiRequested = !headers.Text(Set::cUI1).IsEmpty();
    const ConsoleLoginHooks& logins = ConsoleLoginHooks::The();
    if (requirement.IsEmpty() || requirement == ConstData("None")) return true;
    if (requirement == ConstData("RequireUser")) {
        if (uiRequested || logins.ExistsUILocalLogin()) return true;
        if (remoteConsoles != 0 && logins.ExistsUIRemoteLogin()) return true;
        return Fail(failedClause, MakeString(requirement));
    }
    if (requirement == ConstData("RequireNoUser")) {
        const bool someone = logins.ExistsUILocalLogin() || (remoteConsoles != 0 && logins.ExistsUIRemoteLogin());
        if (!someone) return true;
        return Fail(failedClause, MakeString(requirement));
    }
    return Fail(failedClause, MakeString(requirement));
}

bool TestRetryCountConstraint(GuardReceiver& guard, const ActionGroupHeaderSet& headers, std::string* failedClause) {
    if (!headers.Valid(Set::cRetryLimit)) return true;
    return Evaluate(guard, "active count of action <= " + std::to_string(headers.Number(Set::cRetryLimit)),
                    failedClause);
}

bool TestRetryDelayConstraint(GuardReceiver& guard, const ActionGroupHeaderSet& headers, std::string* failedClause) {
    const TimeInterval delay = headers.ActionRetryDelay();
    if (delay != TimeInterval()) {
        const int64_t minutes = delay / TimeInterval::Seconds(60);
        if (minutes > std::numeric_limits<uint32_t>::max()) return Fail(failedClause, "false");
        return Evaluate(guard,
                        "(active count of action = 0) OR (not exists active start time of action) OR "
                        "((now - active start time of action) > (" +
                            std::to_string(minutes) + " * minute))",
                        failedClause);
    }
    if (!headers.ActionRetryDelayIsAfterReboot()) return true;
    return Evaluate(guard,
                    "(active count of action = 0) OR (not exists active start time of action) OR "
                    "(boot time of operating system > active start time of action)",
                    failedClause);
}

bool TestTryCountConstraint(GuardReceiver& guard, const ActionGroupHeaderSet& headers, std::string* failedClause) {
    if (!headers.Valid(Set::cTryLimit)) return true;
    const uint32_t limit = headers.Number(Set::cTryLimit);
    const std::string rest = limit != 0 ? "first active count of action < " + std::to_string(limit) + ")" : "true)";
    return Evaluate(guard, "(active count of action > 0) OR (" + rest, failedClause);
}

bool TestActionDependencyConstraint(GuardReceiver&, const ActionGroupHeaderSet&, std::string*) { return true; }

bool TestLockedConstraint(GuardReceiver& guard, const ActionGroupHeaderSet&, std::string* failedClause) {
    return Evaluate(guard, "(not locked of action lock state)", failedClause);
}

bool TestMinimumRequiredVersionConstraint(GuardReceiver& guard, const ActionGroupHeaderSet& headers,
                                          std::string* failedClause) {
    const std::string version = Text(headers, Set::cMinimumRequiredClientVersion);
    if (version.empty()) return true;
    return Evaluate(guard, "(version of client >= \"" + version + "\")", failedClause);
}
