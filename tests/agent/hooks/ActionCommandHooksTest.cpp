// The agent's wiring of the action commands' table: once installed, notify
// client's command lands in the action-command slot the service loop takes,
// and set clock asks the next registration to set the system clock (never
// set here), and archive now asks the archive manager.
#include "agent/hooks/ActionCommandHooks.h"

#include <gtest/gtest.h>

#include <vector>

#include "actions/script/ActionCommandHooks.h"
#include "agent/ActionCommandSlot.h"
#include "agent/relay/RegistrationManager.h"
#include "foundation/containers/ScopeExit.h"
#include "runtime/control/ControlManager.h"
#include "reporting/uploads/ArchiveManager.h"
#include "runtime/TestConfigFile.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

std::vector<Instant> gSetTo;
bool RecordClock(Instant time) {
    gSetTo.push_back(time);
    return true;
}

TEST(ActionCommandHooksWiring, NotifyClientFillsTheSlotOnce) {
    HookOverride<ActionCommandHooks> hooks;
    // Before start-up nothing is queued.
    ActionCommandHooks::The().SetActionCommand(ClientCommand::ForceRefresh, 1, 0);
    ControlCommand taken;
    EXPECT_FALSE(TakeActionCommand(taken));

    InstallActionCommandHooks();
    ActionCommandHooks::The().SetActionCommand(ClientCommand::GatherAction, 5, 6);
    // A later command replaces one not yet dispatched.
    ActionCommandHooks::The().SetActionCommand(ClientCommand::ForceRefresh, 4242, 0);
    ASSERT_TRUE(TakeActionCommand(taken));
    EXPECT_EQ(taken, (ControlCommand{ClientCommand::ForceRefresh, 4242, 0, 0}));
    EXPECT_FALSE(TakeActionCommand(taken));
    EXPECT_EQ(taken.argument1, 4242u);
}

TEST(ActionCommandHooksWiring, SetClockAsksTheNextRegistrationToSetTheClock) {
    HookOverride<ActionCommandHooks> hooks;
    EXPECT_FALSE(ActionCommandHooks::The().SyncToServerTime());
    RegistrationManager::SetSystemClockSetterForTesting(&RecordClock);
    ScopeExit restore([] {
        RegistrationManager::SetSystemClockSetterForTesting(nullptr);
        RegistrationManager::The().RestartForTesting();
    });
    InstallActionCommandHooks();
    gSetTo.clear();
    EXPECT_TRUE(ActionCommandHooks::The().SyncToServerTime());
    EXPECT_TRUE(RegistrationManager::The().SetClockRequested());
    EXPECT_TRUE(ControlManager::The().GetForceRegister());
    EXPECT_TRUE(gSetTo.empty()) << "the clock is set from the next registration's server date";
}

TEST(ActionCommandHooksWiring, ArchiveNowAsksTheArchiveManager) {
    HookOverride<ActionCommandHooks> hooks;
    // The manager is built on first use, in a storage root and with settings of the test's own.
    testsupport::TempDir storage;
    testsupport::StoragePathOverride storagePath(storage.Path());
    testconfig::TestConfigFile config;
    const std::string refusal = ActionCommandHooks::The().ArchiveNow(0);
    EXPECT_FALSE(refusal.empty());
    InstallActionCommandHooks();
    // Without a computer id the manager refuses, in its own words.
    const std::string answer = ActionCommandHooks::The().ArchiveNow(0);
    EXPECT_EQ(answer, ArchiveManager::The().ArchiveNow(0));
    EXPECT_NE(answer, refusal);
    EXPECT_FALSE(answer.empty());
}

}  // namespace
