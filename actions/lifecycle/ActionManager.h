// ActionManager: the process-wide action manager. So far it holds what run
// control asks of it: the action site and the download pending list (the
// actions whose files the relay did not yet hold, with when to ask again,
// shortened by a relay's download ping and by a connection event); and what
// the content index tells it: the relevant-action list (RelevantActionList,
// with the reason each action is held back), the items whose relevance
// changed and the handles the index removed; and what gathering asks and
// tells of the running action (its origin, stopping it, gathering after it,
// the scan for high-priority actions, deleted action items); and the one
// running action (ActiveAction, owned here while it runs) with its end: the
// downloaded files kept in the cache, the re-evaluations, the group's next
// sub-action or its abort, and the restart or shutdown that follows it.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actions/lifecycle/ActionRestartSequence.h"
#include "actions/lifecycle/ActionUIContent.h"
#include "actions/lifecycle/NoSuchAction.h"
#include "actions/lifecycle/ActionRunner.h"
#include "actions/lifecycle/RelevantActionList.h"
#include "actions/lifecycle/RelevantActionNotFound.h"
#include "actions/script/ActionShellParser.h"
#include "engine/EngineInterface.h"
#include "foundation/time/Instant.h"
#include "foundation/time/TimeInterval.h"

class ActionData;
class ActionGroupHeaderSet;
class ActionParameterTable;
class ActiveAction;
class DownloadConfiguration;
class MessageLocation;
class Site;

// The action site and the download pending list are the manager's
// ActionRunState, which the evaluation pieces take in its place; the
// operations the run's pieces call are its ActionRunner.
class ActionManager final : public ActionRunner {
public:
    // Built on first use, never destroyed (ProcessWide).
    static ActionManager& The();

    // ---- state evaluation ------------------------------------------------------
    // Whether a single action may be taken now (ActionStateEvaluator, which
    // says what each argument means and what it throws).
    bool EvaluateActionState(uint32_t index, MessageLocation& location, const ActionGroupHeaderSet* headers,
                             ActionData& data, bool checkDownloads, bool continuation, TestConstraint* constraint,
                             bool offerPending);

    // Whether a multi-action group may proceed now and which sub-action runs
    // next (GroupStateEvaluator, which says what each argument means and
    // what it throws).
    bool EvaluateMultiActionState(uint32_t index, MessageLocation& location, const ActionGroupHeaderSet& headers,
                                  ActionData& data, bool continuation, uint16_t& subActionNumber, bool& runBegins,
                                  bool& endOfGroup, uint32_t& runIndex, uint64_t& runId, TestConstraint* constraint,
                                  bool offerPending);
    // The decision step between a relevant action item and its run
    // (ActionTaker, which says what each argument means and what it throws).
    bool TakeAction(uint32_t index, uint64_t actionId, bool checkDownloads, bool approved, bool noPostpone,
                    bool forceRun, uint32_t countdownSeconds, ActionShellParser::CommandType restartKind,
                    TestConstraint* constraint, bool& remove, bool useGivenPostpone) override;

    // ---- one step per cycle ------------------------------------------------
    // The clock of the manager's steps is the process's (Instant::Now).

    // One step of the service loop: the restart sequence while a restart is
    // pending; else the running action's slice; else the user's answers and
    // the scan of the relevant-action list. actionId 0 scans every relevant
    // action within budget; another id considers only that action.
    void DoWork(uint64_t actionId, TimeInterval& budget);
    // Brings the action states up to date before a report is built: a scan
    // from the start of the list with a budget of one second (and one more
    // millisecond slice for an action that then runs); the scan then goes on
    // where it was. Nothing while a restart is pending.
    void PrepareForReport();
    // No relevant action is offered for the next minute (a user logged out).
    void StartBlockActionTimer();
    bool BlockActionTimerActive() const { return m_blockActive; }
    Instant BlockedUntil() const { return m_blockUntil; }
    // Start-up: clears the restart marks that a restart made obsolete
    // (ActionRestartSequence::InitPendingRestart).
    void InitPendingRestart() { ActionRestartSequence::InitPendingRestart(); }
    ActionRestartSequence& Restart() override { return m_restart; }
    const ActionRestartSequence& Restart() const { return m_restart; }
    // The item index of the relevant action the scan handles now.
    uint32_t CurrentItemIndex() const { return m_currentItemIndex; }
    void SetCurrentItemIndex(uint32_t index) override { m_currentItemIndex = index; }

    // ---- the user's answers (ActionAnswerHandler) ----------------------------
    void OfferAnswered(const ActionOfferContent& offer, bool cancelled, bool accepted, uint32_t error);
    void ActionRequestAnswered(const ActionRequestContent& request, bool cancelled, bool taken, bool unattended,
                               uint32_t error);
    void RemindTimeChosen(const TimeObject& time);
    void RemindIntervalChosen(TimeInterval interval);
    void RunAtTimeChosen(uint64_t actionId, const TimeObject& runAt);
    // A UI asked for a page; a later request replaces an earlier one, and the
    // step answers the last one after the records were handled.
    void LoadRequested(const std::string& link, const std::string& pageName, uint32_t channel);
    // A display or login went away.
    void UserLoggedOut() { StartBlockActionTimer(); }

    // ---- post-action messages ----------------------------------------------
    // Stores the two texts, percent-decoded, as the post-action message of
    // the entry (index, actionId). Throws RelevantActionNotFound.
    void StorePostActionMessage(uint32_t index, uint64_t actionId, const std::string& title,
                                const std::string& text) override;
    // The end-of-action record: the entry's post-action message (timeout 15,
    // both flags set) when it has a title and a text, else (and when anything
    // here throws) the removal of the action's message. Never throws.
    void PostPostActionMessage(uint64_t actionId) override;

    // ---- relevant-action list ----------------------------------------------
    // The evaluation announces a relevant action item (a leaf action or a
    // group leader) at index: it is listed at its ordered place, unless the
    // pair (id, index) is listed already, and its in-list mark
    // (MessageLocation::cInRelevantActionList) is set either way. With purge
    // an entry that was listed already forgets why it was held back.
    void AddRelevantAction(MessageLocation& item, unsigned long index, bool purge);
    // The first entry with the index forgets why it was held back (the
    // group's activation must be evaluated afresh); nothing when none.
    void PurgeActivationConstraintOptimization(unsigned long index);
    // Empties the list (the content index is destroyed); both cursors at the
    // end.
    void ClearRelevantActionList() { m_relevantActions.Clear(); }
    // The first entry with the id whose item is Relevant, complete, of an
    // action site and a leaf or group leader. Throws RelevantActionNotFound.
    RelevantActionItem& FindRelevantActionInSet(uint64_t actionId) override;
    // The entry (index, id). Throws RelevantActionNotFound.
    RelevantActionItem& FindRelevantActionInSet(uint32_t index, uint64_t actionId) override;
    // The item of an action with the id: the first listed one that is
    // complete, of an action site, a leaf or group leader (and Relevant,
    // with relevantOnly); else, without relevantOnly, the first such item of
    // the whole content index that is not Relevant. Its position goes to
    // index. Throws NoSuchAction.
    MessageLocation& FindActionItemById(uint64_t actionId, bool relevantOnly, uint32_t& index) override;
    // Removes the entry (the scan's removal); with clearMark the item's
    // in-list mark is cleared first, when its position is still in the
    // content index. Returns the entry that followed.
    RelevantActionList::iterator RemoveRelevantAction(RelevantActionList::iterator entry, bool clearMark) override;
    // The list and its cursors, for the scan and the report preparation.
    RelevantActionList& GetRelevantActionList() override { return m_relevantActions; }
    const RelevantActionList& GetRelevantActionList() const { return m_relevantActions; }

    // The item's relevance changed: an item of an action site that is no
    // longer relevant leaves the download pending list (the action event
    // "removed from pending list (no longer relevant)"); in every case a
    // report is due (ActionReportHooks::SetReportPending).
    void LocationRelevant(const MessageLocation& item, bool relevant);
    // The index handles [first, end) went: a running action whose item was
    // among them is stopped; listed actions inside the run leave the list
    // (their UI records are removed, ActionUIRemoval::All, and they leave
    // the download pending list), later ones move down by its length;
    // cursors on a removed entry move to the next one.
    void RemoveAdviceIndices(unsigned long first, unsigned long end);

    // The running action, as the evaluation sees it.
    // False when no action is active, else true with the index position of
    // the active action's content item.
    bool GetActionOfInterestIndex(uint32_t& index) const;
    bool IsActiveAction() const { return m_activeAction != nullptr; }
    // Pending action creations and deletions.
    uint32_t CreateDeleteCount() const { return m_createDeleteCount; }
    void ResetCreateDeleteCount() { m_createDeleteCount = 0; }
    void IncrementCreateDeleteCount() override { ++m_createDeleteCount; }
    // The running action; null when none runs.
    ActiveAction* GetActiveAction() const { return m_activeAction.get(); }
    // Makes the action the running one (TakeAction); its parameter table
    // becomes the running parameters while it runs. A running action it
    // replaces is deleted (its outcome written) without the end of an action.
    void SetActiveAction(std::unique_ptr<ActiveAction> action) override;
    // The engine's action records (InspectorActionDataFiller). Each answers
    // false when there is no such action or the record pointer is null, and
    // false (the record perhaps partly written) when reading the item fails;
    // none throws.
    // The running action's item, running 1 and its origin item.
    bool GetActiveActionData(InspectorActionData* data) const;
    // The item the evaluation is at; a leaf is running when it is the running
    // action (origin: the running action's origin item) or waits for a
    // restart (origin: OriginKestleID).
    bool GetCurrentActionData(InspectorActionData* data) const;
    // The leaf action or group leader of an action site with the id (see
    // InspectorActionDataFiller::FindActionItem; callback may be null); a
    // leaf is running as for GetCurrentActionData, its origin item the
    // running action's or else 0.
    bool GetActionDataById(uint64_t id, InspectorActionData* data, void (*callback)() = nullptr) const;
    // The UI start-up tells whether offers can be shown to the user.
    void SetCanDisplayOffers(bool canDisplay) { m_canDisplayOffers = canDisplay; }
    bool CanDisplayOffers() const { return m_canDisplayOffers; }
    // The parameters of the running action and of the action being prepared,
    // for the inspectors' parameter lookup; not owned, null when none. The
    // running action and TakeAction set and clear them.
    void SetRunningActionParameters(const ActionParameterTable* table) { m_runningParameters = table; }
    void SetPreparedActionParameters(const ActionParameterTable* table) override { m_preparedParameters = table; }
    // The lookup whose address the records carry: the running action's table
    // while an action runs and has one, else the prepared action's.
    static bool LookupActionParameter(ConstData name, ConstData* value);

    // What gathering asks and tells of the running action. The origin tests
    // are false while no action runs.
    // The running action comes from an action site.
    bool AnyActionSiteIsOriginSite() const;
    // The running action comes from that site.
    bool IsActionOriginSite(const Site& site) const;
    // Gathering was put off for the running action: gather once it is done.
    void GatherAfterAction() { m_gatherAfterAction = true; }
    bool GatherAfterActionPending() const { return m_gatherAfterAction; }
    // Stops and deletes the running action (its content is going): its UI
    // records are removed (ActionUIRemoval::All), the fingerprints
    // invalidated, the create/delete count increased and a gather put off
    // for it marked due on its site; nothing when none runs.
    void StopActiveAction();
    // The next pass over actions starts from the beginning of the list (both
    // cursors) and looks for high-priority ones first.
    void SetScanForHighPriorityActions();
    bool ScanForHighPriorityActionsPending() const override { return m_scanForHighPriority; }
    // An action item of the site was deleted (a merge found it gone).
    void NotifyDeletionAction(uint64_t actionId, const Site& site);
    const std::vector<uint64_t>& DeletedActions() const { return m_deletedActions; }

    // ---- for the scan (ActionScanner) ------------------------------------------
    // A scan reached the end of the list: the high-priority pass is over.
    void ClearScanForHighPriorityActions() override { m_scanForHighPriority = false; }
    // How long a logout holds the scan back (StartBlockActionTimer).
    static constexpr TimeInterval cBlockInterval = TimeInterval::Seconds(60);

private:
    ActionManager();
    template <typename> friend class ProcessWide;
    ~ActionManager();
    // The running action's slice, and its end when it finished.
    void RunActiveActionStep(TimeInterval& budget);
    // The downloaded files of the finished action go into the cache.
    void KeepDownloadedFiles(const ActiveAction& action) const;
    // Deletes the running action; no action runs then.
    void DeleteActiveAction();
    // A gather put off for the running action is due now on site.
    void GatherNowIfPutOff(Site* site);
    // A leaf's running flag and origin item: the running action's when it is
    // that action, else otherOrigin and running while a restart is pending.
    void MarkLeafRunning(InspectorActionData& data, uint64_t otherOrigin) const;

    RelevantActionList m_relevantActions;

    friend class ActionManagerOverride;
    uint32_t m_createDeleteCount = 0;
    bool m_gatherAfterAction = false;
    bool m_scanForHighPriority = false;
    std::vector<uint64_t> m_deletedActions;
    bool m_canDisplayOffers = false;
    const ActionParameterTable* m_runningParameters = nullptr;
    const ActionParameterTable* m_preparedParameters = nullptr;
    std::unique_ptr<ActiveAction> m_activeAction;
    ActionRestartSequence m_restart;
    uint32_t m_currentItemIndex = 0;
    bool m_blockActive = false;
    Instant m_blockUntil;
    // The last page load request of the records handled in this step.
    bool m_loadRequested = false;
    std::string m_loadLink;
    std::string m_loadPageName;
    uint32_t m_loadChannel = 0;
};

// Saves the whole state of the action manager (the action site, the
// download pending list, its non-timer trigger, the relevant-action list and
// what the index told it), starts from the state of a
// fresh process, and puts the saved state back when it ends, the way
// FileSystemCallsOverride does for the system-call table; for tests. Main
// thread only.
class ActionManagerOverride {
public:
    ActionManagerOverride();
    ~ActionManagerOverride();
    // A running action as TakeAction would hand it over; StopActiveAction
    // or the end of the override deletes it.
    void SetActiveAction(std::unique_ptr<ActiveAction> action);
    ActionManagerOverride(const ActionManagerOverride&) = delete;
    ActionManagerOverride& operator=(const ActionManagerOverride&) = delete;

private:
    static void Install(const Site* actionSite, const PendingList& pending, bool nonTimerTrigger) {
        ActionManager& manager = ActionManager::The();
        manager.m_actionSite = actionSite;
        manager.m_pendingList = pending;
        manager.m_nonTimerTrigger = nonTimerTrigger;
    }

    const Site* m_actionSite;
    PendingList m_pendingList;
    bool m_nonTimerTrigger;
    // The process's list, kept aside (its entries do not move).
    RelevantActionList m_relevantActions;
    // What gathering told the manager, the offer switch, the parameter
    // tables and the create/delete count.
    struct Gathering {
        bool gatherAfterAction = false;
        bool scanForHighPriority = false;
        std::vector<uint64_t> deletedActions;
        bool canDisplayOffers = false;
        const ActionParameterTable* runningParameters = nullptr;
        const ActionParameterTable* preparedParameters = nullptr;
        uint32_t createDeleteCount = 0;

        // The manager's state, which is then that of a fresh process.
        static Gathering Take(ActionManager& manager) {
            Gathering saved{manager.m_gatherAfterAction, manager.m_scanForHighPriority,
                            manager.m_deletedActions,    manager.m_canDisplayOffers,
                            manager.m_runningParameters, manager.m_preparedParameters,
                            manager.m_createDeleteCount};
            Gathering().Put(manager);
            return saved;
        }
        void Put(ActionManager& manager) const {
            manager.m_gatherAfterAction = gatherAfterAction;
            manager.m_scanForHighPriority = scanForHighPriority;
            manager.m_deletedActions = deletedActions;
            manager.m_canDisplayOffers = canDisplayOffers;
            manager.m_runningParameters = runningParameters;
            manager.m_preparedParameters = preparedParameters;
            manager.m_createDeleteCount = createDeleteCount;
        }
    };
    Gathering m_gathering;
    // The running action, the restart record, the block timer and the
    // clock of the process.
    std::unique_ptr<ActiveAction> m_activeAction;
    ActionRestartSequence m_restart;
    bool m_blockActive = false;
    Instant m_blockUntil;
    uint32_t m_currentItemIndex = 0;
};
