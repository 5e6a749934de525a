// The running action as the action manager owns it: its slices, its end
// (the downloaded files kept in the cache, "ending action" or "ending sub
// action", the group's next sub-action or its abort with 228, the
// create/delete count, the fingerprints, the gather put off for it), its
// stop, the index removals and the relevance changes the manager hears of.
#include "actions/lifecycle/ActionManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ActiveActionFixture.h"
#include "actions/downloads/ClientDownloadManager.h"
#include "actions/items/ActionStateBlock.h"
#include "actions/items/ActionStateFlags.h"
#include "actions/lifecycle/ActionReportHooks.h"
#include "actions/lifecycle/ActionUIHooks.h"
#include "evaluation/guards/GuardResult.h"
#include "runtime/control/ControlManager.h"
#include "runtime/unix/RestartPending.h"
#include "support/ClientLogEntries.h"

namespace activeaction {
namespace {

// What the manager posted to the UI link and asked of the report manager.
struct Posted {
    std::vector<std::pair<ActionUIRemoval, uint64_t>> removals;
    int reportsPending = 0;
} gPosted;
void RecordRemoval(ActionUIRemoval removal, uint64_t id) { gPosted.removals.emplace_back(removal, id); }
void CountReportPending() { ++gPosted.reportsPending; }

bool Removed(ActionUIRemoval removal, uint64_t id) {
    for (const auto& [what, which] : gPosted.removals)
        if (what == removal && which == id) return true;
    return false;
}

class ActionManagerRunTest : public ActiveActionFixture {
protected:
    ActionManagerRunTest() : ActiveActionFixture(true) {}

    void SetUp() override {
        ActiveActionFixture::SetUp();
        gPosted = {};
        m_ui.Hooks().PostRemoval = &RecordRemoval;
        m_reports.Hooks().SetReportPending = &CountReportPending;
        ControlManager::The().SetGatherSelectedPending(false);
    }
    void TearDown() override {
        ControlManager::The().SetGatherSelectedPending(false);
        ActiveActionFixture::TearDown();
    }

    static ActionManager& Manager() { return ActionManager::The(); }
    // The item's own action (its id is the item's) with the script, run for
    // site S from the origin item 5.
    std::unique_ptr<ActiveAction> Running(uint64_t id, const std::string& script, const DownloadList& downloads = {}) {
        m_script = script;
        return std::make_unique<ActiveAction>(id, At(id), ConstData(m_script), ActiveAction::ActionScriptType(),
                                              &m_site, 5, new ActionParameterTable, m_configuration,
                                              ActionShellParser::NoCommand, false, 0, false, downloads);
    }
    // Manager steps until no action runs; the number of steps.
    static int StepToEnd(int limit = 20) {
        int steps = 0;
        while (Manager().IsActiveAction() && steps < limit) {
            TimeInterval budget = TimeInterval::Seconds(1);
            Manager().DoWork(0, budget);
            ++steps;
        }
        return steps;
    }
    static bool Logged(const std::string& text) { return testsupport::ClientLogHas(text); }

    ActionManagerOverride m_manager;
    HookOverride<ActionUIHooks> m_ui;
    HookOverride<ActionReportHooks> m_reports;
};

TEST_F(ActionManagerRunTest, ACompletedActionEnds) {
    // Three downloads: one required and present, one present but not
    // required, one required and missing.
    const std::filesystem::path folder = StoragePath::SiteDownloadLocation(m_site.SiteDirectory()).FullPathName();
    std::filesystem::create_directories(folder);
    testsupport::WriteWholeFile(folder / "kept.bin", "kept");
    testsupport::WriteWholeFile(folder / "optional.bin", "optional");
    const std::string keptSha1 =
        testsupport::RunCommand("sha1sum '" + (folder / "kept.bin").string() + "' | cut -c1-40 | tr -d '\\n'").output;
    const std::string optionalSha1 =
        testsupport::RunCommand("sha1sum '" + (folder / "optional.bin").string() + "' | cut -c1-40 | tr -d '\\n'")
            .output;
    ASSERT_EQ(keptSha1.size(), 40u);
    DownloadList downloads;
    auto add = [&](const std::string& name, const std::string& sha1, bool required) {
        const std::string hash = "sha1:" + sha1;
        downloads.Add(ConstData("http://relay.example/" + name), ConstData("size:4"), ConstData(hash),
                      ConstData(name), required);
    };
    add("kept.bin", keptSha1, true);
    add("optional.bin", optionalSha1, false);
    add("missing.bin", std::string(40, 'a'), true);
    const std::string cache = m_dir / "cache";
    ClientDownloadManager::The().SetCacheLoc(FileLocation(cache.c_str()));

    Manager().SetActiveAction(Running(5, "// one\n// two\n", downloads));
    Manager().GatherAfterAction();
    Item(2).SetFingerprint({{7, 7, 7, 7}});
    EXPECT_TRUE(Manager().IsActiveAction());
    uint32_t index = 0;
    ASSERT_TRUE(Manager().GetActionOfInterestIndex(index));
    EXPECT_EQ(index, At(5));
    EXPECT_TRUE(Manager().IsActionOriginSite(m_site));
    EXPECT_TRUE(Manager().AnyActionSiteIsOriginSite());

    EXPECT_EQ(StepToEnd(), 1);
    EXPECT_FALSE(Manager().IsActiveAction());
    EXPECT_TRUE(Logged("ActionLogMessage: (action 5 ) ending action"));
    EXPECT_FALSE(Logged("ending sub action"));
    // The end-of-action record: no post-action message, so its removal.
    EXPECT_TRUE(Removed(ActionUIRemoval::Message, 5));
    EXPECT_GE(gPosted.reportsPending, 1);
    EXPECT_EQ(Manager().CreateDeleteCount(), 1u);
    EXPECT_EQ(Item(2).Fingerprint(), cUnevaluatedFingerprint);
    // The outcome in the notation: completed after its two lines.
    EXPECT_FALSE(ActionStateBlock::IsStateSet(Block(5)));
    EXPECT_EQ(Block(5).stopLine, 3);
    // Only the required file that is there went into the cache.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(cache) / "Downloads" / keptSha1));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(cache) / "Downloads" / optionalSha1));
    // The gather put off for the action is due now.
    EXPECT_FALSE(Manager().GatherAfterActionPending());
    EXPECT_NE(m_site.MarkedForGatherTime(), Instant());
    EXPECT_TRUE(ControlManager::The().GetGatherSelectedPending());
    EXPECT_FALSE(Manager().IsActionOriginSite(m_site));
}

TEST_F(ActionManagerRunTest, AFailingSubActionAbortsItsGroup) {
    struct Row {
        const char* script;
        bool aborted;
    };
    const Row rows[] = {
        {"// fine\n", false},
        {"continue if false\n", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.script);
        testsupport::LogOverride log;
        gPosted = {};
        ActionManagerOverride fresh;
        NotationActionState leader;
        leader.flagWord = 0;
        leader.currentLine = 1;
        leader.stopLine = ActionStateBlock::cRunStopLine;
        SetBlock(1, leader);
        Manager().SetActiveAction(Running(2, row.script));
        EXPECT_EQ(StepToEnd(), 1);
        EXPECT_TRUE(Logged("ActionLogMessage: (action 2 ) ending sub action"));
        EXPECT_FALSE(Logged("ActionLogMessage: (action 2 ) ending action"));
        EXPECT_EQ(Logged("ActionLogMessage: (action 1 ) ending group action (aborted)"), row.aborted);
        const NotationActionState block = Block(1);
        if (row.aborted) {
            EXPECT_TRUE(ActionStateBlock::IsStateSet(block));
            EXPECT_EQ(block.stateCode, StoredCode(ActionStateCode::GroupAborted));
            EXPECT_EQ(block.lastStateChange, cNow);
            EXPECT_EQ(block.currentLine, 1) << "the group stays at the failed sub-action";
            // The leader's end-of-action record.
            EXPECT_TRUE(Removed(ActionUIRemoval::Message, 1));
        } else {
            EXPECT_FALSE(ActionStateBlock::IsStateSet(block));
            EXPECT_EQ(block.currentLine, 2) << "on to the next sub-action";
            EXPECT_FALSE(Removed(ActionUIRemoval::Message, 1));
        }
        EXPECT_FALSE(Removed(ActionUIRemoval::Message, 2)) << "a sub-action posts no end-of-action record";
        EXPECT_EQ(Manager().CreateDeleteCount(), 1u);
    }
}

int64_t BootSeconds() { return 1700000000; }

TEST_F(ActionManagerRunTest, ARestartAfterTheActionIsHandedToTakeAction) {
    UnixPlatform::BootTimeSourceOverride boot(&BootSeconds);
    for (bool shutdown : {false, true}) {
        SCOPED_TRACE(shutdown);
        ActionManagerOverride fresh;
        NotationActionState block;
        block.runAt = cNow;
        SetBlock(5, block);
        Manager().SetActiveAction(Running(5, shutdown ? "shutdown\n" : "restart\n"));
        EXPECT_EQ(StepToEnd(), 1);
        EXPECT_TRUE(Logged("ActionLogMessage: (action 5 ) ending action"));
        const uint16_t flags = Block(5).flagWord;
        EXPECT_TRUE(flags & ActionStateFlags::cRestartPending);
        EXPECT_EQ((flags & ActionStateFlags::cPendingIsRestart) != 0, !shutdown);
        EXPECT_EQ(Block(5).runAt, Instant());
        EXPECT_TRUE(UnixPlatform::IsAnyRestartPending());
        // Nobody is logged in: TakeAction arms the restart at once.
        const ActionRestartSequence& record = Manager().Restart();
        EXPECT_TRUE(record.Pending());
        EXPECT_EQ(record.ActionId(), 5u);
        EXPECT_EQ(record.Kind(), shutdown ? 32u : 31u);
    }
    // A failed action asks for no restart.
    ActionManagerOverride fresh;
    SetBlock(5, NotationActionState());
    Manager().SetActiveAction(Running(5, "restart\ncontinue if false\n"));
    StepToEnd();
    EXPECT_FALSE(Block(5).flagWord & ActionStateFlags::cRestartPending);
    EXPECT_FALSE(Manager().Restart().Pending());
}

TEST_F(ActionManagerRunTest, StoppingAndRemovingTheRunningActionsItem) {
    Manager().SetActiveAction(Running(5, "// one\n"));
    Manager().GatherAfterAction();
    Manager().StopActiveAction();
    EXPECT_FALSE(Manager().IsActiveAction());
    EXPECT_TRUE(Removed(ActionUIRemoval::All, 5));
    EXPECT_EQ(Manager().CreateDeleteCount(), 1u);
    EXPECT_TRUE(ControlManager::The().GetGatherSelectedPending());
    EXPECT_NE(m_site.MarkedForGatherTime(), Instant());
    // Nothing runs: nothing to stop, nothing counted.
    Manager().StopActiveAction();
    EXPECT_EQ(Manager().CreateDeleteCount(), 1u);

    // Removals before the running action's item move it down; one that
    // takes its item stops it. Listed entries inside the run go with
    // their UI records; those behind move down.
    gPosted = {};
    Manager().SetActiveAction(Running(5, "// one\n"));
    MessageLocation& two = Item(2);
    MessageLocation& four = Item(4);
    Manager().AddRelevantAction(two, At(2), false);
    Manager().AddRelevantAction(four, At(4), false);
    Manager().AddToDownloadPendingList(2, ActionManager::cPendingDelay);
    const uint32_t five = At(5);
    Manager().RemoveAdviceIndices(At(2), At(2) + 1);
    EXPECT_TRUE(Manager().IsActiveAction());
    uint32_t index = 0;
    ASSERT_TRUE(Manager().GetActionOfInterestIndex(index));
    EXPECT_EQ(index, five - 1);
    EXPECT_TRUE(Removed(ActionUIRemoval::All, 2));
    EXPECT_FALSE(Removed(ActionUIRemoval::All, 5));
    EXPECT_EQ(Manager().GetDownloadPendingList().Find(2), nullptr);
    EXPECT_TRUE(Manager().GetRelevantActionList().Find(At(4) - 1, 4) != Manager().GetRelevantActionList().end());
    Manager().RemoveAdviceIndices(five - 1, five);
    EXPECT_FALSE(Manager().IsActiveAction());
    EXPECT_TRUE(Removed(ActionUIRemoval::All, 5));
    EXPECT_EQ(Manager().CreateDeleteCount(), 2u);
}

TEST_F(ActionManagerRunTest, AnItemNoLongerRelevantLeavesThePendingList) {
    const std::string events = m_dir / "events.txt";
    testsupport::EMsgOverride eventMessages{100, events};
    Manager().AddToDownloadPendingList(5, ActionManager::cPendingDelay);
    Manager().LocationRelevant(Item(5), true);
    EXPECT_NE(Manager().GetDownloadPendingList().Find(5), nullptr);
    EXPECT_EQ(gPosted.reportsPending, 1);
    Manager().LocationRelevant(Item(5), false);
    EXPECT_EQ(Manager().GetDownloadPendingList().Find(5), nullptr);
    EXPECT_EQ(gPosted.reportsPending, 2);
    EXPECT_NE(testsupport::ReadWholeFile(events).find("removed from pending list (no longer relevant)"),
              std::string::npos);
}

// Items of a content site stay on the pending list when their relevance
// goes; a report is due all the same.
class ActionManagerContentSiteTest : public ActiveActionFixture {
protected:
    ActionManagerContentSiteTest() : ActiveActionFixture(false) {}
    ActionManagerOverride m_manager;
    HookOverride<ActionReportHooks> m_reports;
};

TEST_F(ActionManagerContentSiteTest, AContentItemNoLongerRelevantKeepsItsPendingEntry) {
    gPosted = {};
    m_reports.Hooks().SetReportPending = &CountReportPending;
    ActionManager::The().AddToDownloadPendingList(5, ActionManager::cPendingDelay);
    ActionManager::The().LocationRelevant(Item(5), false);
    EXPECT_NE(ActionManager::The().GetDownloadPendingList().Find(5), nullptr);
    EXPECT_EQ(gPosted.reportsPending, 1);
}

}  // namespace
}  // namespace activeaction
