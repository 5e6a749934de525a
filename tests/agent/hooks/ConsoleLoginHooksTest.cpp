// The agent's wiring of the console-login table: once installed, the
// action constraints' user test follows the login counts of the UI link,
// and the display questions its display counts.
#include "agent/hooks/ConsoleLoginHooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "actions/items/ActionConstraints.h"
#include "actions/items/ActionGroupHeaderSetMaker.h"
#include "actions/items/ConsoleLoginHooks.h"
#include "uilink/IOMan.h"
#include "uilink/UIDataQueue.h"

namespace {

// An I/O manager of the test's own in place of the process-wide one; the one
// before comes back afterwards.
class InstalledIOMan {
public:
    InstalledIOMan() {
        std::unique_ptr<IOMan> manager = std::make_unique<IOMan>(m_toMain);
        m_manager = manager.get();
        m_saved = IOMan::Install(std::move(manager));
    }
    ~InstalledIOMan() { IOMan::Install(std::move(m_saved)); }
    InstalledIOMan(const InstalledIOMan&) = delete;
    InstalledIOMan& operator=(const InstalledIOMan&) = delete;

    IOMan& Manager() { return *m_manager; }
    // Initialised displays: as many increments as the count.
    void SetDisplays(uint32_t local, uint32_t remote) {
        while (m_manager->GetLocalDisplayCount() > 0) m_manager->DecrementDisplayCount(false);
        while (m_manager->GetRemoteDisplayCount() > 0) m_manager->DecrementDisplayCount(true);
        for (uint32_t i = 0; i < local; ++i) m_manager->IncrementDisplayCount(false);
        for (uint32_t i = 0; i < remote; ++i) m_manager->IncrementDisplayCount(true);
    }

private:
    UIDataQueue m_toMain;
    IOMan* m_manager = nullptr;
    std::unique_ptr<IOMan> m_saved;
};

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
    HookOverride<ConsoleLoginHooks> hooks;
    InstalledIOMan io;
    IOMan& counts = io.Manager();
    InstallConsoleLoginHooks();
    const ActionGroupHeaderSet requireUser = Requirement("RequireUser");
    const ActionGroupHeaderSet requireNoUser = Requirement("RequireNoUser");
    uint32_t consoles = 0;
    bool requested = false;

    counts.SetLoginCounts(0, 0);
    EXPECT_FALSE(ExistsUILocalLogin());
    EXPECT_FALSE(ExistsUIRemoteLogin());
    EXPECT_FALSE(TestUserConstraint(requireUser, consoles, requested));
    EXPECT_TRUE(TestUserConstraint(requireNoUser, consoles, requested));

    counts.SetLoginCounts(0, 2);
    EXPECT_TRUE(ExistsUIRemoteLogin());
    EXPECT_TRUE(TestUserConstraint(requireUser, consoles, requested));
    EXPECT_FALSE(TestUserConstraint(requireNoUser, consoles, requested));

    counts.SetLoginCounts(1, 0);
    EXPECT_TRUE(ExistsUILocalLogin());
    EXPECT_TRUE(TestUserConstraint(requireUser, consoles, requested));
    EXPECT_FALSE(TestUserConstraint(requireNoUser, consoles, requested));
}

TEST(ConsoleLoginHooksWiring, DisplaysFollowTheUILinksDisplayCounts) {
    HookOverride<ConsoleLoginHooks> hooks;
    InstalledIOMan io;
    const ConsoleLoginHooks& table = ConsoleLoginHooks::The();
    io.SetDisplays(1, 1);
    // Before start-up wires it in: no display anywhere.
    EXPECT_FALSE(table.ExistsUILocalDisplay());
    EXPECT_FALSE(table.ExistsUIRemoteDisplay());
    InstallConsoleLoginHooks();
    struct Row {
        uint32_t local, remote;
    };
    for (const Row row : {Row{0, 0}, Row{1, 0}, Row{0, 3}, Row{2, 1}}) {
        SCOPED_TRACE(std::to_string(row.local) + " local, " + std::to_string(row.remote) + " remote");
        io.SetDisplays(row.local, row.remote);
        EXPECT_EQ(table.ExistsUILocalDisplay(), row.local > 0);
        EXPECT_EQ(table.ExistsUIRemoteDisplay(), row.remote > 0);
    }
}

}  // namespace
