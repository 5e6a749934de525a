// The action constraints: the tests of an action's group headers that say
// whether it may run now. Each header becomes a relevance clause that the
// guard evaluates in the evaluation context the caller set up (the action's
// site and origin item); the engine's inspectors know the action's history
// ("active count of action", "action lock state"), so the clause is the
// whole rule. The console user test alone reads the login state directly
// (ConsoleLoginHooks). Which tests run, in which order, is the evaluators'
// choice. Main thread only (the guard is the engine's).
//
// Every test returns true when its header is absent or its clause is true.
// When it returns false and failedClause is given, that string receives the
// clause that was false (or "false" where a test says so). A test that
// evaluates a clause passes what the engine's guard lets out (the engine's
// interruptions) unless it says otherwise. The state codes of a false test
// are the callers' (activation 1, time range 2, start time 3, user 4, retry
// count 5, retry delay 6, try count 7, dependency 8, locked 9, minimum
// version 11).
#pragma once

#include <cstdint>
#include <string>

#include "actions/items/ActionGroupHeaderSet.h"
#include "evaluation/guards/GuardReceiver.h"

// One clause on its own: the guard's answer (every value true), the guard
// reset first. Used by the tests below and by the re-test of a held-back
// action.
bool TestClause(GuardReceiver& guard, const std::string& clause);
// "action-activation-constraint": its whole value is the clause.
bool TestActivationConstraint(GuardReceiver& guard, const ActionGroupHeaderSet& headers,
                              std::string* failedClause = nullptr);
// "action-time-range" and "action-day-of-week-constraint". A range of at
// least 17 characters gives a time clause from its first and last 8
// (times of day, seconds ignored; a window from 00:00 to 23:59, a shorter
// range or one whose times do not read gives none); the days add a clause
// of their own. Everything raised while the clause is built or evaluated is
// caught: the test is then false with "false".
bool TestTimeRangeConstraint(GuardReceiver& guard, const ActionGroupHeaderSet& headers,
                             std::string* failedClause = nullptr);
// "action-start-time": the apparent server time must be past it.
bool TestStartTimeConstraint(GuardReceiver& guard, const ActionGroupHeaderSet& headers,
                             std::string* failedClause = nullptr);
// "action-active-user-requirement" in the relevance form: "RequireUser"
// needs a current user, "RequireNoUser" none, "None" (or no requirement)
// anything; any other value (compared exactly) is false with "false".
bool TestActiveUserConstraint(GuardReceiver& guard, const ActionGroupHeaderSet& headers,
                              std::string* failedClause = nullptr);
// The console form of the user requirement, without a clause: "RequireUser"
// holds when "action-ui-1" is present, or a user is logged in on the
// console, or (when "action-ui-remote-consoles" is not 0) remotely;
// "RequireNoUser" holds when nobody is logged in on the console nor (when
// remote consoles count) remotely; an absent requirement or "None" holds;
// any other value fails. remoteConsoles receives "action-ui-remote-consoles"
// and uiRequested whether "action-ui-1" is present (not empty), whatever the
// result; a false test gives failedClause the requirement value.
bool TestUserConstraint(const ActionGroupHeaderSet& headers, uint32_t& remoteConsoles, bool& uiRequested,
                        std::string* failedClause = nullptr);
// "action-retry-limit", when it read as a number n: the action has run at
// most n times.
bool TestRetryCountConstraint(GuardReceiver& guard, const ActionGroupHeaderSet& headers,
                              std::string* failedClause = nullptr);
// "action-retry-delay": the last run started more than the delay (in whole
// minutes) ago, or, for "after reboot", before the last boot. A delay of
// 2^32 minutes or more is false with "false".
bool TestRetryDelayConstraint(GuardReceiver& guard, const ActionGroupHeaderSet& headers,
                              std::string* failedClause = nullptr);
// "action-try-limit", when it read as a number n: a first run needs fewer
// than n earlier tries; a limit of 0 holds always.
bool TestTryCountConstraint(GuardReceiver& guard, const ActionGroupHeaderSet& headers,
                            std::string* failedClause = nullptr);
// Always true: dependencies are not tested here.
bool TestActionDependencyConstraint(GuardReceiver& guard, const ActionGroupHeaderSet& headers,
                                    std::string* failedClause = nullptr);
// The agent's action lock must be off.
bool TestLockedConstraint(GuardReceiver& guard, const ActionGroupHeaderSet& headers,
                          std::string* failedClause = nullptr);
// "x-tavrel-minimum-required-client-version": the agent's version must be at
// least that.
bool TestMinimumRequiredVersionConstraint(GuardReceiver& guard, const ActionGroupHeaderSet& headers,
                                          std::string* failedClause = nullptr);
