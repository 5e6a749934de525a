// The action manager's scan of its relevant-action list, through
// ActionManager::DoWork over a real content index: each rule that removes,
// passes over or offers an entry (a table over the index flags, the action-
// state block and the entry's marks), the arguments TakeAction is called
// with, the budget, a wanted action id, the cursors across removals and a
// report preparation, a logout's block, the walk for accepted actions
// before a requested restart, and failures inside the scan.
#include <gtest/gtest.h>

#include "actions/items/ActionStateCode.h"
#include "actions/items/ActionStateFlags.h"
#include "actions/lifecycle/ActionScanFixture.h"
#include "actions/lifecycle/TestConstraint.h"
#include "runtime/control/ControlManager.h"

namespace {

using namespace actionscan;
using namespace ActionStateFlags;
using Code = ActionStateCode;

class ActionScannerTest : public ActionScanFixture {};

struct RuleRow {
    const char* name;
    MessageFlags addFlags = 0;
    MessageFlags removeFlags = 0;
    uint16_t blockFlags = cKindAction;
    Code code = Code::NoState;
    uint16_t runCount = 0;
    bool awaitingReply = false;
    bool runNow = false;
    bool highPriority = false;
    bool takeRemoves = false;
    // Expected.
    bool taken = false;
    bool listed = true;
    bool marked = true;
    bool checkDownloads = true;
    bool approved = false;
    uint32_t restartKind = 0;
    size_t uiRemovals = 0;
};

TEST_F(ActionScannerTest, EachRuleOfTheScanOnOneEntry) {
    constexpr MessageFlags cRelevant = Notation::cRelevant;
    const RuleRow rows[] = {
        {.name = "a runnable action", .taken = true},
        {.name = "a new item's block (flag 1, code 0)", .blockFlags = cStateSet, .taken = true},
        {.name = "no action item", .removeFlags = MessageLocation::cComplete, .listed = false, .marked = false},
        {.name = "neither leaf nor group leader", .removeFlags = Notation::cLeaf, .listed = false},
        {.name = "gone, never run", .removeFlags = cRelevant, .listed = false, .marked = false, .uiRemovals = 2},
        {.name = "gone after a run",
         .removeFlags = cRelevant,
         .runCount = 1,
         .listed = false,
         .marked = false,
         .uiRemovals = 1},
        {.name = "gone but a shutdown pending",
         .removeFlags = cRelevant,
         .blockFlags = cKindAction | cRestartPending,
         .taken = true,
         .checkDownloads = false,
         .restartKind = 32},
        {.name = "a restart pending",
         .blockFlags = cKindAction | cRestartPending | cPendingIsRestart | cUserAllowedRun,
         .taken = true,
         .checkDownloads = false,
         .restartKind = 31},
        {.name = "applicability determined", .blockFlags = cKindAction | cApplicabilityDetermined, .listed = false},
        {.name = "determined, a shutdown pending",
         .blockFlags = cKindAction | cApplicabilityDetermined | cRestartPending,
         .taken = true,
         .checkDownloads = false,
         .restartKind = 32},
        {.name = "awaiting the user", .awaitingReply = true},
        {.name = "not received yet", .removeFlags = Notation::cBeenReceived},
        {.name = "a high-priority pass passes others by", .highPriority = true},
        {.name = "a high-priority pass takes the urgent",
         .addFlags = MessageLocation::cUrgent,
         .highPriority = true,
         .taken = true},
        {.name = "the request fell due", .runNow = true, .taken = true, .checkDownloads = false, .approved = true},
        {.name = "the user allowed it",
         .blockFlags = cKindAction | cUserAllowedRun,
         .taken = true,
         .checkDownloads = false,
         .approved = true},
        {.name = "known to be no action", .blockFlags = cKindOther, .listed = false},
        {.name = "not classified yet", .blockFlags = 0, .taken = true},
        {.name = "an analysis", .blockFlags = cKindAction | cKindAnalysis},
        {.name = "a new-style analysis", .blockFlags = cKindAction | cKindNewStyleAnalysis},
        {.name = "cancelled by the user", .blockFlags = cKindAction | cStateSet, .code = Code::CancelledByUser},
        {.name = "cancelled, on an offer not accepted",
         .addFlags = Notation::cOffer,
         .blockFlags = cKindAction | cStateSet,
         .code = Code::CancelledByUser,
         .taken = true},
        {.name = "cancelled, on an accepted offer",
         .addFlags = Notation::cOffer,
         .blockFlags = cKindAction | cStateSet | cOfferAccepted,
         .code = Code::CancelledByUser},
        {.name = "a UI error", .blockFlags = cKindAction | cStateSet, .code = Code::UserInterfaceError},
        {.name = "a bad origin id", .blockFlags = cKindAction | cStateSet, .code = Code::BadOriginId},
        {.name = "a signature failure", .blockFlags = cKindAction | cStateSet, .code = Code::SignatureFailed},
        {.name = "the unassigned final code", .blockFlags = cKindAction | cStateSet, .code = Code::FinalUnassigned},
        {.name = "a group aborted", .blockFlags = cKindAction | cStateSet, .code = Code::GroupAborted},
        {.name = "a final code without its flag", .code = Code::BadlyFormed, .taken = true},
        {.name = "awaiting downloads is re-tested",
         .blockFlags = cKindAction | cStateSet,
         .code = Code::AwaitingDownloads,
         .taken = true},
        {.name = "restart pending is re-tested",
         .blockFlags = cKindAction | cStateSet,
         .code = Code::RestartPending,
         .taken = true},
        {.name = "restart cancelled is re-tested",
         .blockFlags = cKindAction | cStateSet,
         .code = Code::RestartCancelledByUser,
         .taken = true},
        {.name = "taking says it is done with", .takeRemoves = true, .taken = true, .listed = false, .marked = false},
    };
    const MessageFlags base = Item(5).Flags();
    for (const RuleRow& row : rows) {
        SCOPED_TRACE(row.name);
        Manager().ClearRelevantActionList();
        gRecorder.takes.clear();
        gRecorder.removals.clear();
        gRecorder.takeRemoves = row.takeRemoves;
        Item(5).PatchFlags((base | row.addFlags) & ~row.removeFlags);
        NotationActionState block;
        block.flagWord = row.blockFlags;
        block.stateCode = StoredCode(row.code);
        block.runCount = row.runCount;
        SetBlock(5, block);
        Announce(5);
        Entry(5).m_awaitingReply = row.awaitingReply;
        Entry(5).m_runNow = row.runNow;
        if (row.highPriority) Manager().SetScanForHighPriorityActions();
        List().ScanCursor() = List().begin();

        DoWork();

        ASSERT_EQ(gRecorder.takes.size(), row.taken ? 1u : 0u);
        if (row.taken) {
            const ActionScanner::TakeRequest& request = gRecorder.takes[0];
            EXPECT_EQ(request.index, At(5));
            EXPECT_EQ(request.actionId, 5u);
            EXPECT_EQ(request.checkDownloads, row.checkDownloads);
            EXPECT_EQ(request.approved, row.approved);
            EXPECT_EQ(static_cast<uint32_t>(request.restartKind), row.restartKind);
            EXPECT_FALSE(request.noPostpone || request.forceRun || request.useGivenPostpone);
            EXPECT_EQ(request.countdownSeconds, 0u);
        }
        EXPECT_EQ(Listed(5), row.listed);
        EXPECT_EQ(Marked(5), row.marked);
        if (row.listed) {
            EXPECT_FALSE(Entry(5).m_runNow);
        }
        ASSERT_EQ(gRecorder.removals.size(), row.uiRemovals);
        const std::pair<ActionUIRemoval, uint64_t> offer{ActionUIRemoval::Offer, 5}, request{ActionUIRemoval::Action, 5};
        if (row.uiRemovals > 0) {
            EXPECT_EQ(gRecorder.removals[0], offer);
        }
        if (row.uiRemovals > 1) {
            EXPECT_EQ(gRecorder.removals[1], request);
        }
        // A pass that was not taken ends at the start of the list.
        if (!row.taken) {
            EXPECT_EQ(List().ScanCursor(), List().begin());
        }
        EXPECT_FALSE(Manager().ScanForHighPriorityActionsPending() && !row.taken);
        Item(5).SetTransient(MessageLocation::cInRelevantActionList, false);
    }
}

TEST_F(ActionScannerTest, AContentSitesActionLeavesTheList) {
    Announce(9);
    Announce(5);
    FromTheStart();
    DoWork();
    EXPECT_FALSE(Listed(9));
    EXPECT_FALSE(Marked(9));
    EXPECT_EQ(TakenIds(), std::vector<uint64_t>{5});
}

TEST_F(ActionScannerTest, TheStoredReasonIsReTestedBeforeTheActionIsTaken) {
    Announce(5);
    SetFlagWord(5, cKindAction | cStateSet | cRequiresRestart, StoredCode(Code::AwaitingRestart));
    FromTheStart();
    Entry(5).m_constraint.Fill(static_cast<uint32_t>(Code::AwaitingRestart), 5);
    DoWork();
    EXPECT_TRUE(gRecorder.takes.empty());
    EXPECT_EQ(Entry(5).m_constraint.Kind(), static_cast<uint32_t>(Code::AwaitingRestart));
    // The restart happened: the reason is released and forgotten, and the
    // entry's own constraint goes to TakeAction for the next reason.
    SetFlagWord(5, cKindAction | cStateSet, StoredCode(Code::AwaitingRestart));
    DoWork();
    ASSERT_EQ(TakenIds(), std::vector<uint64_t>{5});
    EXPECT_EQ(gRecorder.takes[0].constraint, &Entry(5).m_constraint);
    EXPECT_EQ(Entry(5).m_constraint.Kind(), 0u);
}

TEST_F(ActionScannerTest, AGroupLeaderWhoseRestartTheUserAskedForWaits) {
    Announce(1);
    SetFlagWord(1, cStateSet, StoredCode(Code::RestartPending));
    Manager().Restart().Accept(6, 31, false);
    // Item 6 is not listed, so the walk finds nothing accepted: the restart
    // becomes pending after the pass.
    DoWork();
    EXPECT_TRUE(gRecorder.takes.empty());
    EXPECT_TRUE(Manager().Restart().Pending());
    EXPECT_FALSE(Manager().Restart().Requested());
    EXPECT_EQ(gRecorder.forcedReports, 1);
}

TEST_F(ActionScannerTest, AGroupNoLongerRelevantEndsWhileUnderWay) {
    Announce(1);
    Announce(2);
    Patch(1, 0, Notation::cRelevant);
    Patch(2, Notation::cBecameApplicable, 0);
    FromTheStart();
    NotationActionState block;
    block.flagWord = cStateSet;
    block.stateCode = StoredCode(Code::AwaitingDownloads);
    block.stopLine = 0xFFFF;
    block.runCount = 1;
    SetBlock(1, block);
    gClock.SetNow(Instant(1700000100 * cSecond));
    DoWork();
    EXPECT_FALSE(Listed(1));
    EXPECT_FALSE(Marked(1));
    EXPECT_NE(Events().find("ActionLogMessage: (action 1 ) ending group action (no longer relevant)"),
              std::string::npos);
    // Its state cleared at the manager's clock, the children's "became
    // applicable" taken back, the end-of-action record (no post-action
    // message: its removal) and the offer's removal; it ran, so no request
    // is removed.
    const NotationActionState after = Block(1);
    EXPECT_EQ(after.flagWord & cStateSet, 0);
    EXPECT_EQ(after.stateCode, 0);
    EXPECT_EQ(after.stopLine, 0);
    EXPECT_EQ(after.lastStateChange, gClock.Now());
    EXPECT_FALSE(Item(2).Has(Notation::cBecameApplicable));
    const std::vector<std::pair<ActionUIRemoval, uint64_t>> removals{{ActionUIRemoval::Message, 1},
                                                                     {ActionUIRemoval::Offer, 1}};
    EXPECT_EQ(gRecorder.removals, removals);
    // The sub-action's own entry is taken next.
    EXPECT_EQ(TakenIds(), std::vector<uint64_t>{2});

    // A leader not under way only leaves the list, its state untouched.
    Announce(1);
    block = NotationActionState();
    block.stateCode = 1;
    SetBlock(1, block);
    gRecorder.removals.clear();
    FromTheStart();
    DoWork();
    EXPECT_FALSE(Listed(1));
    EXPECT_EQ(Block(1), block);
    EXPECT_EQ(gRecorder.removals.size(), 2u);
}

TEST_F(ActionScannerTest, TheBudgetEndsAStepAndTheNextResumes) {
    for (uint64_t id : {5, 6, 7, 8}) {
        Announce(id);
        Entry(id).m_constraint.Fill(static_cast<uint32_t>(Code::AwaitingRestart), id);
        SetFlagWord(id, cKindAction | cRequiresRestart);
    }
    FromTheStart();
    // Each reading of the stopwatch's clock is 10 ms later: the start, then
    // 10, 20, 30 ms after it; a budget of 25 ms ends the step after the
    // third entry.
    gClock.SetElapsedStep(TimeInterval(10000));
    DoWork(0, TimeInterval::Milliseconds(25));
    EXPECT_EQ(Under(List().ScanCursor()), 8u);
    Manager().SetScanForHighPriorityActions();
    List().ScanCursor() = std::next(List().begin(), 3);
    // The last entry, then the end: back to the start, the high-priority
    // pass over.
    DoWork(0, TimeInterval::Milliseconds(25));
    EXPECT_EQ(List().ScanCursor(), List().begin());
    EXPECT_FALSE(Manager().ScanForHighPriorityActionsPending());
    // Once spent, at least one entry is considered per step.
    DoWork(0, TimeInterval());
    EXPECT_EQ(Under(List().ScanCursor()), 6u);
    EXPECT_TRUE(gRecorder.takes.empty());
    // The current item is the entry considered last.
    EXPECT_EQ(Manager().CurrentItemIndex(), At(5));
}

TEST_F(ActionScannerTest, AWantedActionIsTheOnlyOneConsidered) {
    for (uint64_t id : {5, 6, 7, 8}) Announce(id);
    // Neither the high-priority filter (7 is not urgent) nor a spent budget
    // keeps it back; the entries before it are passed over.
    Manager().SetScanForHighPriorityActions();
    gClock.SetElapsedStep(TimeInterval(10000));
    List().ScanCursor() = std::prev(List().end());
    DoWork(7, TimeInterval());
    EXPECT_EQ(TakenIds(), std::vector<uint64_t>{7});
    EXPECT_EQ(List().ScanCursor(), List().begin());
    // Considered, not taken: the step still ends after it.
    gRecorder.takes.clear();
    DoWork(6, TimeInterval());
    EXPECT_EQ(TakenIds(), std::vector<uint64_t>{6});
    EXPECT_EQ(List().ScanCursor(), List().begin());
    EXPECT_TRUE(Manager().ScanForHighPriorityActionsPending());

    // An id that is not listed: the whole list, no time limit, nothing
    // taken, the cursor at the start and the high-priority pass over.
    gRecorder.takes.clear();
    List().ScanCursor() = std::next(List().begin(), 2);
    DoWork(99, TimeInterval());
    EXPECT_TRUE(gRecorder.takes.empty());
    EXPECT_EQ(List().ScanCursor(), List().begin());
    EXPECT_FALSE(Manager().ScanForHighPriorityActionsPending());
    EXPECT_EQ(Manager().CurrentItemIndex(), At(8));
}

TEST_F(ActionScannerTest, AnActionTakenEndsTheStep) {
    for (uint64_t id : {5, 6, 7}) Announce(id);
    FromTheStart();
    gRecorder.takeAnswer = true;
    DoWork();
    EXPECT_EQ(TakenIds(), std::vector<uint64_t>{5});
    EXPECT_EQ(Under(List().ScanCursor()), 6u);
    DoWork();
    EXPECT_EQ(TakenIds(), (std::vector<uint64_t>{5, 6}));
}

TEST_F(ActionScannerTest, CursorsStayValidAcrossRemovalsAndAReportPreparation) {
    for (uint64_t id : {5, 6, 7, 8}) Announce(id);
    // The scan stands at 7; the report's scan removes 5 and 7 (gone from
    // relevance) and considers the rest.
    List().ScanCursor() = List().Find(At(7), 7);
    Patch(5, 0, Notation::cRelevant);
    Patch(7, 0, Notation::cRelevant);
    Manager().PrepareForReport();
    EXPECT_EQ(TakenIds(), (std::vector<uint64_t>{6, 8}));
    EXPECT_FALSE(Listed(5) || Listed(7));
    // The kept place moved on from 7 to 8; the scan goes on there.
    EXPECT_EQ(Under(List().ScanCursor()), 8u);
    EXPECT_EQ(Under(List().SavedCursor()), 8u);
    // Removals during an ordinary scan and the index removal keep both on
    // listed entries.
    Announce(5);
    Patch(8, 0, Notation::cRelevant);
    gRecorder.takes.clear();
    DoWork();
    EXPECT_EQ(List().ScanCursor(), List().begin());
    EXPECT_EQ(Under(List().SavedCursor()), 0u);
    EXPECT_FALSE(Listed(8));
    Manager().RemoveAdviceIndices(At(5), At(5) + 1);
    EXPECT_EQ(Under(List().ScanCursor()), 6u);
    EXPECT_EQ(List().size(), 1u);
}

TEST_F(ActionScannerTest, APreparationWhileARestartIsPendingDoesNothing) {
    Announce(5);
    Manager().Restart().Arm(5, 31, false);
    List().ScanCursor() = List().end();
    Manager().PrepareForReport();
    EXPECT_TRUE(gRecorder.takes.empty());
    EXPECT_EQ(List().ScanCursor(), List().end());
}

void LogOut() {
    ActionManager::The().UserLoggedOut();
    gRecorder.replies = nullptr;
}
void AcceptOffer5() {
    ActionManager::The().OfferAnswered(Offer(5), false, true, 0);
    gRecorder.replies = nullptr;
}

TEST_F(ActionScannerTest, ALogoutBlocksTheScanForAMinuteButNotTheReplies) {
    Announce(5);
    Announce(6);
    Entry(5).m_awaitingReply = true;
    FromTheStart();
    const Instant start = gClock.Now();
    gRecorder.replies = &LogOut;
    DoWork();
    EXPECT_TRUE(gRecorder.takes.empty());
    EXPECT_TRUE(Manager().BlockActionTimerActive());
    EXPECT_EQ(Manager().BlockedUntil(), start + TimeInterval::Seconds(60));
    gClock.SetNow(start + TimeInterval::Seconds(59));
    gRecorder.replies = &AcceptOffer5;
    DoWork();
    EXPECT_TRUE(gRecorder.takes.empty());
    EXPECT_FALSE(Entry(5).m_awaitingReply);
    EXPECT_TRUE(Block(5).flagWord & cOfferAccepted);
    gClock.SetNow(start + TimeInterval::Seconds(60));
    DoWork();
    EXPECT_FALSE(Manager().BlockActionTimerActive());
    EXPECT_EQ(TakenIds(), (std::vector<uint64_t>{5, 6}));

    // A clock set back behind the block's start ends it at once.
    gRecorder.takes.clear();
    Manager().StartBlockActionTimer();
    gClock.SetNow(start - TimeInterval::Seconds(1));
    FromTheStart();
    DoWork();
    EXPECT_FALSE(Manager().BlockActionTimerActive());
    EXPECT_EQ(TakenIds(), (std::vector<uint64_t>{5, 6}));
}

TEST_F(ActionScannerTest, ARequestedRestartWaitsForTheAcceptedActions) {
    for (uint64_t id : {5, 6, 7}) Announce(id);
    SetFlagWord(6, cKindAction | cUserAllowedRun);
    // 7's accepted action has run (its flag word holds a code again).
    SetFlagWord(7, cKindAction | cUserAllowedRun | cStateSet, StoredCode(Code::AwaitingDownloads));
    Manager().Restart().Accept(5, 32, false);
    DoWork();  // 5, 6 and 7 are offered; 6 still waits
    EXPECT_EQ(Under(List().ScanCursor()), 6u);
    EXPECT_FALSE(Manager().Restart().Pending());
    EXPECT_EQ(gRecorder.forcedReports, 0);
    SetFlagWord(6, cKindAction | cUserAllowedRun | cStateSet, StoredCode(Code::AwaitingDownloads));
    DoWork();
    EXPECT_TRUE(Manager().Restart().Pending());
    EXPECT_FALSE(Manager().Restart().Requested());
    EXPECT_EQ(gRecorder.forcedReports, 1);
}

TEST_F(ActionScannerTest, AFailureEndsTheStepAndTheNextGoesOn) {
    for (uint64_t id : {5, 6}) Announce(id);
    FromTheStart();
    gRecorder.takeThrows = true;
    EXPECT_NO_THROW(DoWork());
    EXPECT_EQ(TakenIds(), std::vector<uint64_t>{5});
    EXPECT_EQ(Under(List().ScanCursor()), 6u);
    EXPECT_NO_THROW(DoWork());
    EXPECT_EQ(TakenIds(), (std::vector<uint64_t>{5, 6}));
    // An entry whose position is beyond the index leaves the list.
    Manager().AddRelevantAction(Item(7), Index().GetLength() + 2, false);
    gRecorder.takeThrows = false;
    FromTheStart();
    DoWork();
    EXPECT_EQ(List().size(), 2u);
}

TEST_F(ActionScannerTest, AStopRequestEndsTheScan) {
    Announce(5);
    FromTheStart();
    // In a child: a stop request cannot be taken back.
    const int status = testsupport::RunInChild([&] {
        ControlManager::The().SetStopRequest(StopReason(1));
        TimeInterval budget = TimeInterval::Seconds(1);
        ActionManager::The().DoWork(0, budget);
        return gRecorder.takes.empty() && List().size() == 1 ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
