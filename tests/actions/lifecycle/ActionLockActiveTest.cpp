// The action-lock tests over "__LockState" as the configuration file holds
// it, with the server's apparent date injected through the evaluation
// hooks. The dates are chosen on the other side of today's local clock from
// the server date, so a test that read the local clock would fail.
#include "actions/lifecycle/ActionLock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "evaluation/EvaluationHooks.h"
#include "foundation/languages/TextToTime.h"
#include "runtime/TestConfigFile.h"
#include "runtime/options/OptionsManager.h"
#include "sites/Site.h"

namespace {

using testconfig::TestConfigFile;

constexpr const char* cLockKey = "__LockState";
constexpr const char* cEffective = "Mon, 01 Jun 2026 10:00:00 +0000";
constexpr const char* cContentUrl = "http://relay.example/cgi-bin/content#updates";

Instant At(const char* text) { return Instant(TextToTime(ConstData(text))); }

Instant gServerDate;
Instant ServerDate() { return gServerDate; }

class ActionLockActive : public ::testing::Test {
protected:
    ActionLockActive() {
        m_hooks.Hooks().ApparentServerDate = &ServerDate;
        OptionsManager::The().ResetActionLockOmit();
    }
    ~ActionLockActive() override { OptionsManager::The().ResetActionLockOmit(); }

    void StoreLock(const std::optional<std::string>& state) {
        m_config.Clear();
        if (state) m_config.SetDatedSetting(cLockKey, *state, cEffective);
        m_config.Write();
    }

    HookOverride<EvaluationHooks> m_hooks;
    TestConfigFile m_config;
    Site m_content{Stringy("Updates"), Stringy(cContentUrl)};
};

TEST_F(ActionLockActive, LockStatesAgainstTheServerDate) {
    struct Row {
        std::optional<std::string> state;
        const char* serverDate;
        bool locked;
    };
    const Row rows[] = {
        {"TRUE", "Sat, 01 Jan 2000 00:00:00 +0000", true},
        {"true", "Fri, 01 Jan 2100 00:00:00 +0000", true},
        {"false", "Sat, 01 Jan 2000 00:00:00 +0000", false},
        {"FaLsE", "Fri, 01 Jan 2100 00:00:00 +0000", false},
        // Past for the server, future for the local clock.
        {"Sun, 01 Jan 2040 00:00:00 +0000", "Mon, 02 Jan 2040 00:00:00 +0000", false},
        // Future for the server, past for the local clock.
        {"Wed, 01 Jan 2020 00:00:00 +0000", "Tue, 31 Dec 2019 23:59:59 +0000", true},
        // The expiry itself is no longer locked; its zone counts.
        {"Wed, 01 Jan 2020 00:00:00 +0000", "Wed, 01 Jan 2020 00:00:00 +0000", false},
        {"Wed, 01 Jan 2020 02:00:00 +0200", "Tue, 31 Dec 2019 23:59:59 +0000", true},
        {"Wed, 01 Jan 2020 02:00:00 +0200", "Wed, 01 Jan 2020 00:00:01 +0000", false},
        // Unreadable or absent: not locked.
        {"locked", "Sat, 01 Jan 2000 00:00:00 +0000", false},
        {"", "Sat, 01 Jan 2000 00:00:00 +0000", false},
        {std::nullopt, "Sat, 01 Jan 2000 00:00:00 +0000", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state.value_or("<no setting>") + " at " + row.serverDate);
        StoreLock(row.state);
        gServerDate = At(row.serverDate);
        EXPECT_EQ(IsActionLockActive(), row.locked);
        EXPECT_EQ(IsActionLockActive(m_content), row.locked);
    }
}

TEST_F(ActionLockActive, ActionSitesAndOmittedSitesAreNeverHeldBack) {
    gServerDate = At("Sat, 01 Jan 2000 00:00:00 +0000");
    Site actionSite(Stringy("ActionSite"), Stringy("http://relay.example/cgi-bin/actionsite"), true);
    Site omitted(Stringy("Omitted"), Stringy("http://relay.example/cgi-bin/omitted#fragment"));
    Site omittedWithoutFragment(Stringy("Other"), Stringy("http://relay.example/cgi-bin/omitted"));
    OptionsManager::The().SetActionLockOmitSite("http://relay.example/cgi-bin/omitted#fragment");

    for (const char* state : {"true", "Wed, 01 Jan 2020 00:00:00 +0000"}) {
        SCOPED_TRACE(state);
        StoreLock(std::string(state));
        EXPECT_TRUE(IsActionLockActive());
        EXPECT_TRUE(IsActionLockActive(m_content));
        EXPECT_FALSE(IsActionLockActive(actionSite));
        EXPECT_FALSE(IsActionLockActive(omitted));
        // The omission list is compared with the URL and its fragment.
        EXPECT_TRUE(IsActionLockActive(omittedWithoutFragment));
    }
}

}  // namespace
