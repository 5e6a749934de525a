// The user's answers as the UI link hands them to the action manager: an
// accepted, failed or declined offer, an action request cancelled, accepted
// (with or without the group filter) or fallen due, a restart or shutdown
// request cancelled or accepted (two accepted ones in both orders), answers
// for actions no longer listed, and the reminder and run-at choices. Each
// case checks the item's action-state block, the listed entry, the restart
// record, the report hooks and the event messages.
#include <gtest/gtest.h>

#include <string>

#include "actions/items/ActionStateCode.h"
#include "actions/items/ActionStateFlags.h"
#include "actions/lifecycle/ActionScanFixture.h"
#include "foundation/time/TimeObject.h"
#include "foundation/time/TimeZone.h"
#include "runtime/options/OptionsManager.h"

namespace {

using namespace actionscan;
using namespace ActionStateFlags;
using Code = ActionStateCode;

class ActionAnswerHandlerTest : public ActionScanFixture {
protected:
    void SetUp() override {
        ActionScanFixture::SetUp();
        for (uint64_t id : {5, 6, 7}) {
            Announce(id);
            Entry(id).m_awaitingReply = true;
        }
    }
    static ActionRequestContent Request(uint64_t id, uint32_t restartKind = 0, bool forceRun = false) {
        ActionRequestContent request;
        request.id = id;
        request.commandType = restartKind;
        request.forceRun = forceRun;
        return request;
    }
    bool Contains(const std::string& text) const { return Events().find(text) != std::string::npos; }
    bool ResultMarked() { return Item(cResultOf5).Has(Notation::cUserNotify); }
};

TEST_F(ActionAnswerHandlerTest, AnAcceptedOfferIsHandledAndItsCodeTakenBack) {
    Patch(5, Notation::cOffer, 0);
    SetFlagWord(5, cKindAction | cStateSet);
    ASSERT_FALSE(ResultMarked());
    Manager().OfferAnswered(Offer(5), false, true, 0);
    EXPECT_FALSE(Entry(5).m_awaitingReply);
    EXPECT_EQ(Block(5).flagWord, cKindAction | cOfferAccepted | cHandled);
    EXPECT_EQ(Block(5).stateCode, 0);
    EXPECT_TRUE(Contains("Offer accepted by user"));
    EXPECT_TRUE(ResultMarked());
    // The others wait on.
    EXPECT_TRUE(Entry(6).m_awaitingReply);
}

TEST_F(ActionAnswerHandlerTest, AnOfferTheUICouldNotShowAndOneDeclined) {
    SetFlagWord(5, cKindAction);
    Manager().OfferAnswered(Offer(5), false, false, 0x1E1);
    EXPECT_FALSE(Entry(5).m_awaitingReply);
    EXPECT_EQ(Block(5).flagWord, cKindAction | cStateSet);
    EXPECT_EQ(Block(5).stateCode, StoredCode(Code::UserInterfaceError));
    EXPECT_EQ(Block(5).uiErrorCode, 0xE1);
    EXPECT_TRUE(Contains("ActionLogMessage: (action 5 ) user interface error number: 481"));
    EXPECT_TRUE(ResultMarked());
    // Declined: nothing changes but the awaited reply.
    const NotationActionState before = Block(6);
    Manager().OfferAnswered(Offer(6), true, false, 0);
    EXPECT_EQ(Block(6), before);
    EXPECT_FALSE(Entry(6).m_awaitingReply);
}

TEST_F(ActionAnswerHandlerTest, ACancelledRequestLeaves219) {
    // On an offer the accepted flag goes too.
    Patch(5, Notation::cOffer, 0);
    SetFlagWord(5, cKindAction | cOfferAccepted);
    SetFlagWord(6, cKindAction | cOfferAccepted);
    Manager().ActionRequestAnswered(Request(5), true, false, false, 0);
    Manager().ActionRequestAnswered(Request(6), true, false, false, 0);
    EXPECT_EQ(Block(5).flagWord, cKindAction | cHandled | cStateSet);
    EXPECT_EQ(Block(5).stateCode, StoredCode(Code::CancelledByUser));
    EXPECT_EQ(Block(6).flagWord, cKindAction | cOfferAccepted | cHandled | cStateSet);
    EXPECT_EQ(Block(6).stateCode, StoredCode(Code::CancelledByUser));
    EXPECT_EQ(gRecorder.reportsPending, 2);
    EXPECT_TRUE(Contains("Action cancelled by user"));
    EXPECT_TRUE(ResultMarked());
    EXPECT_FALSE(Entry(5).m_awaitingReply || Entry(6).m_awaitingReply);
    EXPECT_FALSE(Manager().Restart().Requested());
}

TEST_F(ActionAnswerHandlerTest, ACancelledRestartLeaves221AndClearsTheRestartMarks) {
    SetFlagWord(5, cKindAction | cRestartPending | cPendingIsRestart | cOfferAccepted);
    Patch(5, Notation::cOffer, 0);
    Manager().ActionRequestAnswered(Request(5, 31), true, false, false, 0);
    EXPECT_EQ(Block(5).flagWord, cKindAction | cOfferAccepted | cHandled | cStateSet);
    EXPECT_EQ(Block(5).stateCode, StoredCode(Code::RestartCancelledByUser));
    EXPECT_EQ(gRecorder.reportsPending, 1);
    EXPECT_FALSE(Manager().Restart().Requested());
}

TEST_F(ActionAnswerHandlerTest, AnAcceptedRequestMayRun) {
    SetFlagWord(5, cKindAction | cStateSet, StoredCode(Code::AwaitingUser));
    Manager().ActionRequestAnswered(Request(5), false, true, false, 0);
    EXPECT_EQ(Block(5).flagWord, cKindAction | cStateSet | cHandled | cUserAllowedRun);
    EXPECT_TRUE(Contains("Action OK with user"));
    EXPECT_EQ(gRecorder.reportsPending, 0);
    EXPECT_FALSE(Manager().Restart().Requested());

    // The end-user-group question: the filter is satisfied at the manager's
    // clock, the action not yet allowed.
    gClock.SetNow(Instant(1700000500 * cSecond));
    ActionRequestContent group = Request(6);
    group.waitForUI = true;
    SetFlagWord(6, cKindAction);
    Manager().ActionRequestAnswered(group, false, true, false, 0);
    EXPECT_TRUE(Entry(6).m_filterSatisfied);
    EXPECT_EQ(Entry(6).m_filterTime, gClock.Now());
    EXPECT_EQ(Block(6).flagWord, cKindAction | cHandled);
    EXPECT_TRUE(Contains("Action group filter satisfied"));
}

TEST_F(ActionAnswerHandlerTest, ARequestThatFellDueRunsAtTheNextScan) {
    SetFlagWord(5, cKindAction);
    Manager().ActionRequestAnswered(Request(5), false, false, true, 0);
    EXPECT_TRUE(Entry(5).m_runNow);
    EXPECT_FALSE(Entry(5).m_awaitingReply);
    EXPECT_EQ(Block(5).flagWord, cKindAction);
    DoWork(5);
    ASSERT_EQ(gRecorder.takes.size(), 1u);
    EXPECT_TRUE(gRecorder.takes[0].approved);
    EXPECT_FALSE(gRecorder.takes[0].checkDownloads);
    // An error ends in 225 and clears the due mark of an earlier answer.
    Manager().ActionRequestAnswered(Request(6), false, false, false, 7);
    EXPECT_EQ(Block(6).stateCode, StoredCode(Code::UserInterfaceError));
    EXPECT_EQ(Block(6).uiErrorCode, 7);
    EXPECT_FALSE(Entry(6).m_runNow);
}

struct RestartOrder {
    const char* name;
    uint32_t firstKind;
    uint32_t secondKind;
    uint64_t recordedId;
    uint32_t recordedKind;
    bool withoutAsking;
};

TEST_F(ActionAnswerHandlerTest, TwoAcceptedRestartRequests) {
    const RestartOrder rows[] = {
        {"a restart, then a shutdown: the restart stays", 31, 32, 5, 31, true},
        {"a shutdown, then a restart: the restart replaces it", 32, 31, 6, 31, false},
        {"two shutdowns: the later one", 32, 32, 6, 32, false},
    };
    for (const RestartOrder& row : rows) {
        SCOPED_TRACE(row.name);
        ActionManagerOverride fresh;
        for (uint64_t id : {5, 6}) {
            Announce(id);
            SetFlagWord(id, cKindAction);
        }
        Manager().ActionRequestAnswered(Request(5, row.firstKind, true), false, true, false, 0);
        Manager().ActionRequestAnswered(Request(6, row.secondKind, false), false, true, false, 0);
        const ActionRestartSequence& restart = Manager().Restart();
        EXPECT_TRUE(restart.Requested());
        EXPECT_FALSE(restart.Pending());
        EXPECT_EQ(restart.ActionId(), row.recordedId);
        EXPECT_EQ(restart.Kind(), row.recordedKind);
        EXPECT_EQ(restart.WithoutAsking(), row.withoutAsking);
        EXPECT_EQ(restart.Timer(), Instant());
        // Both answered; neither allowed to run as an ordinary action.
        EXPECT_EQ(Block(5).flagWord, cKindAction | cHandled);
        EXPECT_EQ(Block(6).flagWord, cKindAction | cHandled);
    }
}

TEST_F(ActionAnswerHandlerTest, AnswersForActionsNoLongerListed) {
    Manager().ClearRelevantActionList();
    const NotationActionState before = Block(5);
    EXPECT_NO_THROW(Manager().OfferAnswered(Offer(5), false, true, 0));
    EXPECT_NO_THROW(Manager().ActionRequestAnswered(Request(5), false, true, false, 0));
    EXPECT_NO_THROW(Manager().ActionRequestAnswered(Request(5), true, false, false, 0));
    EXPECT_EQ(Block(5), before);
    EXPECT_EQ(gRecorder.reportsPending, 0);
    EXPECT_FALSE(ResultMarked());
    // A listed item that is no longer relevant counts as gone as well.
    Announce(6);
    Patch(6, 0, Notation::cRelevant);
    EXPECT_NO_THROW(Manager().ActionRequestAnswered(Request(6), false, true, false, 0));
    EXPECT_EQ(Block(6), before);

    // A restart request's action ran and left relevance: its item is found
    // in the content index and the restart recorded.
    Patch(8, 0, Notation::cRelevant);
    Manager().ActionRequestAnswered(Request(8, 32), false, true, false, 0);
    EXPECT_TRUE(Manager().Restart().Requested());
    EXPECT_EQ(Manager().Restart().ActionId(), 8u);
    EXPECT_EQ(Manager().Restart().Kind(), 32u);
    EXPECT_TRUE(Block(8).flagWord & cHandled);
    // One of a content site is not an action; nor is an unknown id.
    Manager().ActionRequestAnswered(Request(9, 31), true, false, false, 0);
    Manager().ActionRequestAnswered(Request(77, 31), true, false, false, 0);
    EXPECT_EQ(Block(9), before);
    EXPECT_EQ(gRecorder.reportsPending, 0);
    EXPECT_EQ(Manager().Restart().Kind(), 32u);
}

TEST_F(ActionAnswerHandlerTest, TheReminderAndRunAtChoices) {
    const TimeObject remind(Instant(1700003600 * cSecond), TimeZone(3600));
    Manager().RemindTimeChosen(remind);
    Instant stored;
    ASSERT_TRUE(OptionsManager::The().GetPostponedActionRemindTime(stored));
    EXPECT_EQ(stored, Instant(1700003600 * cSecond));
    Manager().RemindIntervalChosen(TimeInterval(5400 * cSecond + 999999));
    EXPECT_EQ(OptionsManager::The().GetPostponedActionRemindIntervalSeconds(), 5400);
    Manager().RemindIntervalChosen(TimeInterval::Seconds(int64_t{1} << 40));
    EXPECT_EQ(OptionsManager::The().GetPostponedActionRemindIntervalSeconds(), 0x7FFFFFFF);

    // The run-at time goes to the item, listed or not.
    const TimeObject runAt(Instant(1700007200 * cSecond), TimeZone(0));
    Manager().RunAtTimeChosen(6, runAt);
    EXPECT_EQ(Block(6).runAt, Instant(1700007200 * cSecond));
    Patch(8, 0, Notation::cRelevant);
    Manager().RunAtTimeChosen(8, runAt);
    EXPECT_EQ(Block(8).runAt, Instant(1700007200 * cSecond));
    EXPECT_NO_THROW(Manager().RunAtTimeChosen(77, runAt));
}

}  // namespace
