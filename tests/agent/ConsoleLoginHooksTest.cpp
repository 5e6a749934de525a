// The agent's wiring of the console-login table: once installed, the
// action constraints' user test follows the login counts of the UI link,
// and the display questions its display counts.
#include "agent/ConsoleLoginHooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "actions/items/ActionConstraints.h"
#include "actions/items/ActionGroupHeaderSetMaker.h"
#include "actions/items/ConsoleLoginHooks.h"
#include "foundation/containers/ScopeExit.h"
#include "uilink/UILoginCounts.h"

namespace {

ActionGroupHeaderSet Requirement(const char* requirement) {
    ActionGroupHeaderSet set;
    ActionGroupHeaderSetMaker maker;
    maker(set).Reset();
    StartReceiveAndEnd(maker.StartField(0, "action-active-user-requirement"), ConstData(requirement));
    StartReceiveAndEnd(maker.StartField(1, "action-ui-remote-consoles"), ConstData("1"));
    maker.ReceiveEnd();
    return set;
}

TEST(ConsoleLoginHooksWiring, UserTestFollowsTheUILinksLoginCounts) {
    ConsoleLoginHooksOverride hooks;
    UILoginCounts& counts = UILoginCounts::The();
    const uint32_t local = counts.Local(), remote = counts.Remote();
    ScopeExit restore([&] {
        counts.SetLocal(local);
        counts.SetRemote(remote);
    });
    InstallConsoleLoginHooks();
    const ActionGroupHeaderSet requireUser = Requirement("RequireUser");
    const ActionGroupHeaderSet requireNoUser = Requirement("RequireNoUser");
    uint32_t consoles = 0;
    bool requested = false;

    counts.SetLocal(0);
    counts.SetRemote(0);
    EXPECT_FALSE(ExistsUILocalLogin());
    EXPECT_FALSE(ExistsUIRemoteLogin());
    EXPECT_FALSE(TestUserConstraint(requireUser, consoles, requested));
    EXPECT_TRUE(TestUserConstraint(requireNoUser, consoles, requested));

    counts.SetRemote(2);
    EXPECT_TRUE(ExistsUIRemoteLogin());
    EXPECT_TRUE(TestUserConstraint(requireUser, consoles, requested));
    EXPECT_FALSE(TestUserConstraint(requireNoUser, consoles, requested));

    counts.SetRemote(0);
    counts.SetLocal(1);
    EXPECT_TRUE(ExistsUILocalLogin());
    EXPECT_TRUE(TestUserConstraint(requireUser, consoles, requested));
    EXPECT_FALSE(TestUserConstraint(requireNoUser, consoles, requested));
}

TEST(ConsoleLoginHooksWiring, DisplaysFollowTheUILinksDisplayCounts) {
    ConsoleLoginHooksOverride hooks;
    UILoginCounts& counts = UILoginCounts::The();
    const uint32_t local = counts.LocalDisplays(), remote = counts.RemoteDisplays();
    ScopeExit restore([&] {
        counts.SetLocalDisplays(local);
        counts.SetRemoteDisplays(remote);
    });
    const ConsoleLoginHooks& table = ConsoleLoginHooks::The();
    counts.SetLocalDisplays(1);
    counts.SetRemoteDisplays(1);
    // Before start-up wires it in: no display anywhere.
    EXPECT_FALSE(table.ExistsUILocalDisplay());
    EXPECT_FALSE(table.ExistsUIRemoteDisplay());
    InstallConsoleLoginHooks();
    struct Row {
        uint32_t local, remote;
    };
    for (const Row row : {Row{0, 0}, Row{1, 0}, Row{0, 3}, Row{2, 1}}) {
        SCOPED_TRACE(std::to_string(row.local) + " local, " + std::to_string(row.remote) + " remote");
        counts.SetLocalDisplays(row.local);
        counts.SetRemoteDisplays(row.remote);
        EXPECT_EQ(table.ExistsUILocalDisplay(), row.local > 0);
        EXPECT_EQ(table.ExistsUIRemoteDisplay(), row.remote > 0);
    }
}

}  // namespace
