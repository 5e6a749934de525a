// Evaluation's hook table: the defaults answer "nothing there" without any
// higher layer, the override guard puts a changed table back, the agent's
// installer reaches the real managers, and evaluation code calls whatever
// table is installed (a recording fake here).
#include "evaluation/EvaluationHooks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "actions/lifecycle/ActionManager.h"
#include "actions/lifecycle/ActiveAction.h"
#include "agent/hooks/EvaluationHooks.h"
#include "agent/relay/RegistrationManager.h"
#include "agent/relay/RelaySelector.h"
#include "engine/EngineInterface.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/pacing/EvaluationManager.h"
#include "reporting/reports/ReportManager.h"
#include "sites/Site.h"
#include "runtime/TestConfigFile.h"
#include "runtime/storage/StoragePath.h"
#include "support/AgentStateOverrides.h"
#include "support/ContentIndexMerge.h"
#include "support/RuntimeStateOverrides.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"

namespace {

constexpr int64_t cSecond = 1000000;

TEST(EvaluationHooks, TheDefaultsAnswerNothingThere) {
    HookOverride<EvaluationHooks> saved;
    EvaluationHooks::The() = EvaluationHooks::Defaults();
    const EvaluationHooks& hooks = EvaluationHooks::The();
    uint32_t index = 17;
    EXPECT_FALSE(hooks.ActionOfInterestIndex(index));
    EXPECT_EQ(index, 17u) << "no action of interest leaves the index alone";
    EXPECT_EQ(hooks.ActionCreateDeleteCount(), 0u);
    EXPECT_FALSE(hooks.IsActiveAction());
    InspectorActionData data{};
    EXPECT_FALSE(hooks.ActiveActionData(&data));
    EXPECT_FALSE(hooks.CurrentActionData(&data));
    EXPECT_FALSE(hooks.ActionDataById(5, &data, nullptr));
    EXPECT_FALSE(hooks.ActionLocked());
    EXPECT_FALSE(hooks.IsExpired(ConstData("Mon, 01 Jan 1990 00:00:00")));
    // Without a registration the server's date is the local clock's.
    const Instant before = Instant::Now();
    const Instant date = hooks.ApparentServerDate();
    EXPECT_FALSE(date < before);
    EXPECT_FALSE(Instant::Now() < date);
    // The notifications do nothing and need nothing.
    hooks.ClearRelevantActions();
    hooks.PurgeActivationConstraintOptimization(3);
    hooks.ForceColumnUpdate();
    hooks.RemoveAdviceIndices(0, 4);
}

bool gProcessing = false;
int gAsked = 0;
bool RecordingIsActiveAction() {
    ++gAsked;
    return gProcessing;
}
uint32_t RecordingCreateDeleteCount() {
    ++gAsked;
    return 0;
}

TEST(EvaluationHooks, EvaluationCallsTheInstalledTableAndTheGuardPutsItBack) {
    const EvaluationHooks before = EvaluationHooks::The();
    const bool processing = EvaluationManager::GetProcessingAction();
    {
        HookOverride<EvaluationHooks> saved;
        saved.Hooks().IsActiveAction = &RecordingIsActiveAction;
        saved.Hooks().ActionCreateDeleteCount = &RecordingCreateDeleteCount;
        gAsked = 0;
        for (bool active : {true, false, true}) {
            SCOPED_TRACE(active);
            gProcessing = active;
            EvaluationManager::UpdateProcessingAction();
            EXPECT_EQ(EvaluationManager::GetProcessingAction(), active);
        }
        EXPECT_GE(gAsked, 3);
    }
    EXPECT_EQ(EvaluationHooks::The().IsActiveAction, before.IsActiveAction);
    EXPECT_EQ(EvaluationHooks::The().ActionCreateDeleteCount, before.ActionCreateDeleteCount);
    // The manager's flag back as it was, through the same fake.
    gProcessing = processing;
    {
        HookOverride<EvaluationHooks> saved;
        saved.Hooks().IsActiveAction = &RecordingIsActiveAction;
        saved.Hooks().ActionCreateDeleteCount = &RecordingCreateDeleteCount;
        EvaluationManager::UpdateProcessingAction();
    }
}

constexpr Instant cFixed(1700000000LL * cSecond);

TEST(EvaluationHooks, TheAgentInstallerReachesTheRealManagers) {
    HookOverride<EvaluationHooks> saved;
    ActionManagerOverride actions;
    testsupport::SelectedRelayOverride relay;
    InstallEvaluationHooks();
    const EvaluationHooks& hooks = EvaluationHooks::The();

    Site site("Actions", "http://relay.example/actions", true);
    uint32_t index = 0;
    EXPECT_FALSE(hooks.ActionOfInterestIndex(index));
    {
        // Action 77, the second item of the action site's content file, runs.
        testsupport::TempDir dir;
        testsupport::StoragePathOverride storage{dir.Path()};
        testconfig::TestConfigFile config;
        std::filesystem::create_directories(
            StoragePath::SiteNotationLocation(StoragePath::SiteDataLocation(StoragePath::SiteAdviceLocation("Actions")))
                .FullPathName());
        auto item = [](int id) {
            return "--TOP\r\nContent-Type: multipart/related; boundary=R\r\nX-Kestle-Id: " + std::to_string(id) +
                   "\r\n\r\n--R\r\nContent-Type: application/x-tavrel-itclient-action\r\n\r\nscript\r\n--R--\r\n";
        };
        testsupport::WriteWholeFile(dir / "a.zkm",
                                    "Content-Type: multipart/digest; boundary=TOP\r\n\r\n" + item(76) + item(77) + "--TOP--\r\n");
        MessageFile file(&site, FileLocation((dir / "a.zkm").c_str()));
        file.SetFileMissing(false);
        ASSERT_TRUE(testsupport::MergeIntoContentIndex(file, dir / "removed"));
        AdviceList& list = AdviceList::TheAdviceList();
        uint32_t position = list.GetLength();
        for (uint32_t i = 0; i < list.GetLength(); ++i)
            if (list[i].Id() == 77) position = i;
        ASSERT_LT(position, list.GetLength());
        actions.SetActiveAction(std::make_unique<ActiveAction>(77, position, 0, 226));
        EXPECT_TRUE(hooks.ActionOfInterestIndex(index));
        EXPECT_EQ(index, position);
        EXPECT_TRUE(hooks.IsActiveAction());
        InspectorActionData data{};
        EXPECT_TRUE(hooks.ActiveActionData(&data));
        EXPECT_EQ(data.id, 77u);
        EXPECT_EQ(data.running, 1);
        ActionManager::The().StopActiveAction();
        EXPECT_FALSE(hooks.IsActiveAction());
        AdviceList::ReleaseAll();
        NotationCache::TheNotationCache().ReleaseAll();
    }

    ReportManager::The().ClearForceColumnUpdate();
    hooks.ForceColumnUpdate();
    EXPECT_TRUE(ReportManager::The().ForceColumnUpdatePending());
    ReportManager::The().ClearForceColumnUpdate();

    {
        SimulatedClockOverride clock(cFixed);
        RegistrationManager::The().RestartForTesting();
        EXPECT_EQ(hooks.ApparentServerDate(), cFixed);
        EXPECT_TRUE(hooks.IsExpired(ConstData("Mon, 01 Jan 1990 00:00:00")));
        EXPECT_FALSE(hooks.IsExpired(ConstData("Fri, 01 Jan 2100 00:00:00")));
    }
    RegistrationManager::The().RestartForTesting();
}

}  // namespace
