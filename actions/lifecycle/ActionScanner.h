// ActionScanner: the action manager's scan of its relevant-action list, the
// last part of ActionManager::DoWork while no action runs and no restart is
// pending. From the scan cursor on it takes one entry after another: entries
// whose item is no action of an action site, no leaf or group leader, gone
// from relevance (the user's offer and request are taken away, a group under
// way is ended), already determined or known to be no action leave the list;
// entries awaiting the user, a group leader whose restart the user asked for
// and items not yet received are passed over; the priority filter (or the
// wanted action id), analyses, final state codes and the stored reason the
// action is held back (TestConstraint::StillConstrained) are tested; what is
// left is offered to ActionManager::TakeAction. At most one action is taken
// per scan.
//
// The budget: without an action id the scan stops after the first entry
// (of any outcome) at which the stopwatch has run longer than the budget,
// and the next scan resumes at the scan cursor; at the end of the list the
// cursor returns to the start and the high-priority request is cleared.
// With an action id only the entry of that action is considered, without a
// time limit: the scan ends after it (the cursor at the start), or, when it
// is not listed, after a walk of the whole list. Removals move the scan and
// saved cursors on to the next entry (RelevantActionList::Remove).
//
// After a full pass with an accepted restart request waiting, the list is
// walked once more from the start for an accepted action that has not run
// yet (user-allowed without a state code); when there is none a full report
// is forced and the restart becomes pending.
//
// A short-lived view of the manager; it owns nothing. Main thread only. Scan
// catches every exception raised inside it (reading a notation, the
// re-test, taking the action): the scan ends for this cycle and the next one
// resumes after the entry that failed.
#pragma once

#include <cstdint>

#include "actions/lifecycle/RelevantActionList.h"
#include "actions/script/ActionShellParser.h"
#include "foundation/time/TimeInterval.h"
#include "foundation/time/TimeMark.h"

class ActionRunner;
class MessageLocation;
class TestConstraint;
struct NotationActionState;

class ActionScanner {
public:
    // The arguments of the scan's call of TakeAction.
    struct TakeRequest {
        uint32_t index = 0;
        uint64_t actionId = 0;
        bool checkDownloads = false;
        bool approved = false;
        bool noPostpone = false;
        bool forceRun = false;
        uint32_t countdownSeconds = 0;
        ActionShellParser::CommandType restartKind = ActionShellParser::NoCommand;
        TestConstraint* constraint = nullptr;
        bool useGivenPostpone = false;
    };
    // How the scan takes an action: the runner's TakeAction by default;
    // tests put a recorder in its place. True when the action was taken;
    // remove set when the entry is to leave the list.
    using Taker = bool (*)(ActionRunner& manager, const TakeRequest& request, bool& remove);

    explicit ActionScanner(ActionRunner& manager) : m_manager(manager) {}

    // The scan within budget (actionId 0), or for the one action with the
    // id. Never throws.
    void Scan(uint64_t actionId, const TimeInterval& budget);

    // The taker (null restores the default); returns the one in use before.
    // For tests and benchmarks. The scan's stopwatch runs on the process's
    // clock (TimeMark::Now).
    static Taker SetTaker(Taker taker);

private:
    enum class Outcome { Next, Taken };

    // The walk of the list; true when it reached the end of the list (or a
    // stop request ended it), false when it returned early.
    bool Walk(uint64_t actionId, const TimeInterval& budget);
    // The entry under the scan cursor; found is set when it is the wanted
    // action.
    Outcome Consider(uint64_t actionId, bool& found);
    // The item of the entry is no longer relevant: a group under way ends,
    // the user's offer and request go, and so does the entry.
    void EndAction(RelevantActionList::iterator entry, MessageLocation& item, const NotationActionState& block,
                   bool leader);
    // After a full pass: whether an accepted action still waits before the
    // requested restart.
    void WalkForAcceptedActions();

    ActionRunner& m_manager;
};
