#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/downloads/ClientDownloadManager.h"
#include "actions/downloads/DownloadConfiguration.h"
#include "actions/downloads/DownloadRelayHooks.h"
#include "actions/lifecycle/ActionManager.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

constexpr uint64_t cAction = 0x0000000500000007ull;
constexpr int64_t cMinute = 60;
// 2026-01-01 00:00:00 UTC.
const Instant cStart(1767225600LL * 1000000);

Instant At(int64_t minutes, int64_t seconds = 0) {
    return cStart + TimeInterval::Seconds(minutes * cMinute + seconds);
}

// The relay as the pending list sees it: every question is counted, the
// answer and the download manager's free slot are the test's.
struct FakeRelay {
    static inline int asked = 0;
    static inline bool answer = false;
    static inline bool slotOpen = false;
    static bool Ask(uint64_t, DownloadConfiguration& configuration) {
        ++asked;
        if (answer) configuration.SetMirrorUrl(Stringy("http://relay/quellmirror/downloads"), cAction);
        return answer;
    }
    static bool JobOpen() { return slotOpen; }
};

class DownloadPendingList : public testing::Test {
protected:
    DownloadPendingList() {
        FakeRelay::asked = 0;
        FakeRelay::answer = false;
        FakeRelay::slotOpen = false;
        hooks.Hooks().DownloadsAvailable = &FakeRelay::Ask;
        hooks.Hooks().DownloadJobOpen = &FakeRelay::JobOpen;
    }
    // Asks at the given time; returns how many relay questions it made.
    int AskAt(Instant now, bool* available = nullptr) {
        const int before = FakeRelay::asked;
        DownloadConfiguration configuration;
        const bool result = ActionManager::The().DownloadsAvailable(cAction, configuration, now);
        if (available) *available = result;
        return FakeRelay::asked - before;
    }
    const PendingList::Entry* Listed() const { return ActionManager::The().GetDownloadPendingList().Find(cAction); }
    std::string Events() const {
        try {
            return testsupport::ReadWholeFile(dir / "events.txt");
        } catch (...) {
            return "";
        }
    }

    testsupport::TempDir dir;
    testsupport::EMsgOverride eventMessages{100, dir / "events.txt"};
    ActionManagerOverride actions;
    HookOverride<DownloadRelayHooks> hooks;
};

TEST_F(DownloadPendingList, TwoQuestionsWithinTheDelayAskTheRelayOnce) {
    bool available = true;
    EXPECT_EQ(AskAt(At(0), &available), 1);
    EXPECT_FALSE(available);
    ASSERT_NE(Listed(), nullptr);
    EXPECT_EQ(Listed()->added, At(0));
    EXPECT_EQ(Listed()->delay, ActionManager::cPendingDelay);

    struct Row {
        Instant now;
        int asks;
    };
    // The wait of 10 minutes is over only after it; each "no" starts it again.
    const Row rows[] = {{At(5), 0}, {At(10), 0}, {At(10, 1), 1}, {At(15), 0}, {At(20, 1), 0}, {At(20, 2), 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE((row.now - cStart).Microseconds());
        EXPECT_EQ(AskAt(row.now, &available), row.asks);
        EXPECT_FALSE(available);
    }
    // A "yes" leaves the action off the list.
    FakeRelay::answer = true;
    EXPECT_EQ(AskAt(At(40), &available), 1);
    EXPECT_TRUE(available);
    EXPECT_EQ(Listed(), nullptr);
}

TEST_F(DownloadPendingList, APingAsksAtOnceWithAFreeSlotAndAfterAnHourWithout) {
    struct Row {
        bool slotOpen;
        Instant askAt;
        int asks;
    };
    const Row rows[] = {
        {true, At(3), 1},          // a free slot asks at once
        {false, At(3), 0},         // a busy one waits
        {false, At(3 + 59), 0},    // past the ordinary 10 minutes, within the hour from the ping
        {false, At(3 + 60, 1), 1}, // an hour after the ping
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.slotOpen << " " << (row.askAt - cStart).Microseconds());
        ActionManagerOverride fresh;
        FakeRelay::slotOpen = row.slotOpen;
        ActionManager::The().AddToDownloadPendingList(cAction, ActionManager::cPendingDelay, At(0));
        ActionManager::The().ReceivedDownloadPing(cAction, At(2));
        ASSERT_NE(Listed(), nullptr);
        EXPECT_TRUE(Listed()->pinged);
        EXPECT_EQ(Listed()->added, At(2));
        EXPECT_EQ(Listed()->delay, ActionManager::cPingedDelay);
        EXPECT_EQ(AskAt(row.askAt), row.asks);
        // A "no" lists the action again from now, as an ordinary wait.
        ASSERT_NE(Listed(), nullptr);
        EXPECT_EQ(Listed()->pinged, row.asks == 0);
    }
}

TEST_F(DownloadPendingList, ANonTimerTriggerAsksAtOnceAndANoKeepsTheEarlierWait) {
    ActionManager::The().AddToDownloadPendingList(cAction, TimeInterval::Seconds(1800), At(0));
    EXPECT_EQ(AskAt(At(1)), 0);
    ActionManager::The().NonTimerTriggerPendingDownloads();
    EXPECT_TRUE(ActionManager::The().GetNonTimerTrigger());
    ASSERT_NE(Listed(), nullptr);
    EXPECT_TRUE(Listed()->nonTimerTrigger);

    EXPECT_EQ(AskAt(At(2)), 1);
    ASSERT_NE(Listed(), nullptr);
    EXPECT_EQ(Listed()->added, At(0));
    EXPECT_EQ(Listed()->delay, TimeInterval::Seconds(1800));
    EXPECT_FALSE(Listed()->nonTimerTrigger);
    // The trigger is spent: the earlier wait holds again.
    EXPECT_EQ(AskAt(At(29)), 0);
    EXPECT_EQ(AskAt(At(30, 1)), 1);
}

TEST_F(DownloadPendingList, AClockSetBackBeyondTheDelayAsks) {
    ActionManager::The().AddToDownloadPendingList(cAction, ActionManager::cPendingDelay, At(60));
    EXPECT_EQ(AskAt(At(55)), 0) << "back by less than the delay";
    EXPECT_EQ(AskAt(At(50)), 0) << "back by exactly the delay";
    EXPECT_EQ(AskAt(At(49, 59)), 1);
    ASSERT_NE(Listed(), nullptr);
    EXPECT_EQ(Listed()->added, At(49, 59));
}

TEST_F(DownloadPendingList, AddingListsOnceAndUnknownIdsChangeNothing) {
    ActionManager::The().AddToDownloadPendingList(cAction, ActionManager::cPendingDelay, At(0));
    ActionManager::The().AddToDownloadPendingList(cAction, TimeInterval::Seconds(5), At(3));
    ASSERT_NE(Listed(), nullptr);
    EXPECT_EQ(Listed()->added, At(0));
    EXPECT_EQ(Listed()->delay, ActionManager::cPendingDelay);
    const std::string events = Events();
    const std::string added = "ActionDebugMessage (action 21474836487 ) Adding to pending list.";
    ASSERT_NE(events.find(added), std::string::npos);
    EXPECT_EQ(events.find(added, events.find(added) + 1), std::string::npos);

    ActionManager::The().ReceivedDownloadPing(cAction + 1, At(4));
    ActionManager::The().RemoveFromDownloadPendingList(cAction + 1);
    ASSERT_NE(Listed(), nullptr);
    EXPECT_FALSE(Listed()->pinged);
    EXPECT_EQ(ActionManager::The().GetDownloadPendingList().Find(cAction + 1), nullptr);
    ActionManager::The().RemoveFromDownloadPendingList(cAction);
    EXPECT_TRUE(ActionManager::The().GetDownloadPendingList().Empty());
}

TEST_F(DownloadPendingList, WithoutAnInstalledRelayNothingIsAvailable) {
    DownloadRelayHooks::The() = DownloadRelayHooks::Defaults();
    DownloadConfiguration configuration;
    EXPECT_FALSE(ActionManager::The().DownloadsAvailable(cAction, configuration, At(0)));
    EXPECT_NE(Listed(), nullptr);
    // The slot question goes to the client download manager itself.
    EXPECT_EQ(DownloadRelayHooks::The().DownloadJobOpen(), ClientDownloadManager::The().JobOpen());
}

}  // namespace
