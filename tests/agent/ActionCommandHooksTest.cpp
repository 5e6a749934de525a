// The agent's wiring of the action commands' table: once installed, notify
// client's command lands in the action-command slot the service loop takes,
// and set clock sets the system clock (through the test's setter, never the
// real one) to the server's apparent date, and archive now asks the archive
// manager.
#include "agent/ActionCommandHooks.h"

#include <gtest/gtest.h>

#include <vector>

#include "actions/script/ActionCommandHooks.h"
#include "agent/ActionCommandSlot.h"
#include "agent/relay/RegistrationManager.h"
#include "foundation/containers/ScopeExit.h"
#include "reporting/uploads/ArchiveManager.h"
#include "runtime/TestConfigFile.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

const Instant cServerDate(1767225600LL * 1000000);
Instant ServerDate() { return cServerDate; }

std::vector<Instant> gSetTo;
bool gSetterAnswer = true;
bool RecordClock(Instant time) {
    gSetTo.push_back(time);
    return gSetterAnswer;
}

TEST(ActionCommandHooksWiring, NotifyClientFillsTheSlotOnce) {
    ActionCommandHooksOverride hooks;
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

TEST(ActionCommandHooksWiring, SetClockSetsTheSystemClockToTheServersDate) {
    ActionCommandHooksOverride hooks;
    EXPECT_FALSE(ActionCommandHooks::The().SyncToServerTime());
    RegistrationManager::SetClockForTesting(&ServerDate);
    RegistrationManager::SetSystemClockSetterForTesting(&RecordClock);
    ScopeExit restore([] {
        RegistrationManager::SetClockForTesting(nullptr);
        RegistrationManager::SetSystemClockSetterForTesting(nullptr);
    });
    InstallActionCommandHooks();
    gSetTo.clear();
    for (bool answer : {true, false}) {
        gSetterAnswer = answer;
        EXPECT_EQ(ActionCommandHooks::The().SyncToServerTime(), answer);
    }
    EXPECT_EQ(gSetTo, (std::vector<Instant>{cServerDate, cServerDate}));
}

TEST(ActionCommandHooksWiring, ArchiveNowAsksTheArchiveManager) {
    ActionCommandHooksOverride hooks;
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
