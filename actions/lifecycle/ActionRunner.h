// ActionRunner: the operations of the action manager that the pieces of an
// action's run call besides its state (ActionRunState): taking an action,
// finding and removing relevant-action entries, the restart sequence, the
// post-action message, the running action and its prepared parameters, and
// the scan's cursor and high-priority pass. The action manager is the one
// ActionRunner (ActionManager implements it, each operation as its own
// declaration there says); the pieces (ActionTaker, ActionScanner,
// ActionAnswerHandler, ActionRestartSequence) take it in place of the
// manager, so they stand below it. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "actions/lifecycle/ActionRunState.h"
#include "actions/lifecycle/NoSuchAction.h"
#include "actions/lifecycle/RelevantActionList.h"
#include "actions/lifecycle/RelevantActionNotFound.h"
#include "actions/script/ActionShellParser.h"

class ActionRestartSequence;
class ActionParameterTable;
class ActiveAction;
class MessageLocation;
class RelevantActionItem;
class TestConstraint;

class ActionRunner : public ActionRunState {
public:
    // The decision step between a relevant action item and its run
    // (ActionTaker).
    virtual bool TakeAction(uint32_t index, uint64_t actionId, bool checkDownloads, bool approved, bool noPostpone,
                            bool forceRun, uint32_t countdownSeconds, ActionShellParser::CommandType restartKind,
                            TestConstraint* constraint, bool& remove, bool useGivenPostpone) = 0;

    // The relevant-action list: its entries by id (and index), the item of an
    // action by id, the removal of an entry, the list and its cursors, and the
    // item index the scan handles now. The finds throw RelevantActionNotFound
    // and NoSuchAction.
    virtual RelevantActionItem& FindRelevantActionInSet(uint64_t actionId) = 0;
    virtual RelevantActionItem& FindRelevantActionInSet(uint32_t index, uint64_t actionId) = 0;
    virtual MessageLocation& FindActionItemById(uint64_t actionId, bool relevantOnly, uint32_t& index) = 0;
    virtual RelevantActionList::iterator RemoveRelevantAction(RelevantActionList::iterator entry,
                                                              bool clearMark) = 0;
    virtual RelevantActionList& GetRelevantActionList() = 0;
    virtual void SetCurrentItemIndex(uint32_t index) = 0;
    // The scan for high-priority actions: whether it is due, and its end.
    virtual bool ScanForHighPriorityActionsPending() const = 0;
    virtual void ClearScanForHighPriorityActions() = 0;

    // The restart or shutdown that follows an action.
    virtual ActionRestartSequence& Restart() = 0;

    // The post-action message of an entry: storing it and posting it.
    virtual void StorePostActionMessage(uint32_t index, uint64_t actionId, const std::string& title,
                                        const std::string& text) = 0;
    virtual void PostPostActionMessage(uint64_t actionId) = 0;

    // The running action: handing it over, the parameters of the action
    // being prepared, and the count of action creations and deletions.
    virtual void SetActiveAction(std::unique_ptr<ActiveAction> action) = 0;
    virtual void SetPreparedActionParameters(const ActionParameterTable* table) = 0;
    virtual void IncrementCreateDeleteCount() = 0;

protected:
    ActionRunner() = default;
    ~ActionRunner() = default;
};
