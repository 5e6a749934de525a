// The setting, administration and site commands: what they store in the
// client's configuration file (read back with the file format's own rules),
// their failure lines, the sites they pick and change, and the agent-wide
// requests they make (relay selection, the FIPS stop; asked in a child
// process, since neither can be taken back).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/script/ActionCommandHooks.h"
#include "crypto/trust/encryption/FipsModeDecision.h"
#include "evaluation/EvaluationHooks.h"
#include "runtime/control/ControlManager.h"
#include "runtime/options/OptionsManager.h"
#include "sites/Site.h"
#include "sites/SiteType.h"
#include "support/RuntimeStateOverrides.h"
#include "FileCommandFixture.h"

namespace {

using filecommands::ClientLogEntries;
using filecommands::ClientLogHas;

const std::string cSettings = "Software\\Tavrel\\VornixClient\\Settings\\";
const std::string cDate = "\"Mon, 01 Jun 2026 10:00:00 +0000\"";

int gColumnUpdates = 0;
int gOperatorResolutions = 0;
std::vector<const Site*> gUnsubscribed;

class SiteCommandsTest : public filecommands::FileCommandFixture {
protected:
    void SetUp() override {
        FileCommandFixture::SetUp();
        gColumnUpdates = gOperatorResolutions = 0;
        gUnsubscribed.clear();
        m_evaluation.Hooks().ForceColumnUpdate = [] { ++gColumnUpdates; };
        m_hooks.Hooks().ResolveOperatorSites = [] { ++gOperatorResolutions; };
        m_hooks.Hooks().UnsubscribeSite = [](const Site* site) { gUnsubscribed.push_back(site); };
    }
    void TearDown() override {
        OptionsManager::The().SetActionLockController(nullptr);
        for (Site* site : m_created)
            for (Site* listed = Site::list; listed; listed = listed->Next())
                if (listed == site) {
                    delete site;
                    break;
                }
        FileCommandFixture::TearDown();
    }

    // What the configuration file holds for a name of a store's subsection.
    std::optional<std::string> Stored(const std::string& subsection, const std::string& name,
                                      const char* field = "value") const {
        return m_config.Stored(cSettings + subsection + "\\" + name, field);
    }
    Site* Listed(const char* name, const char* url, const SiteType& type = SiteType()) {
        Site* site = Site::CreateSite(type, URL(ConstData(url)), name, "");
        m_created.push_back(site);
        return site;
    }

    HookOverride<ActionCommandHooks> m_hooks;
    HookOverride<EvaluationHooks> m_evaluation;
    std::vector<Site*> m_created;
};

TEST_F(SiteCommandsTest, SettingsAreStoredUnderTheirEncodedNamesInTheChosenScope) {
    Listed("Plain", "http://relay.example/sites/other");
    Listed("First", "http://relay.example/sites/BlueTag");
    Listed("Second", "http://relay.example/more/bluetag");
    struct Row {
        std::string line;
        std::string subsection;
        std::string name;
        std::string value;
    } rows[] = {
        {"setting a.b=1 on " + cDate + " for client", "Client", "a%2Eb", "1"},
        {"setting \"x y%2F-z_=v%41=w\" on " + cDate + " for client", "Client", "x y%2F-z_", "vA=w"},
        {"setting colour=red on " + cDate + " for site bluetag", "Sites\\First", "colour", "red"},
        {"setting shape=round on " + cDate + " for current site", "Sites\\S", "shape", "round"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_TRUE(RunLine(row.line));
        EXPECT_EQ(Stored(row.subsection, row.name), row.value);
        EXPECT_EQ(Stored(row.subsection, row.name, "effective date"), "Mon, 01 Jun 2026 10:00:00 +0000");
        EXPECT_TRUE(ClientLogHas("Command succeeded setting " + row.line.substr(8)));
    }
    EXPECT_FALSE(Stored("Sites\\Second", "colour"));

    EXPECT_TRUE(RunLine("setting delete a.b on \"Tue, 02 Jun 2026 10:00:00 +0000\" for client"));
    EXPECT_FALSE(Stored("Client", "a%2Eb"));
    EXPECT_EQ(ActionShellCommand::StoredSettingName("%61.%zz"), "a%2E%25zz");
}

TEST_F(SiteCommandsTest, MalformedSettingsFailWithTheirDetailAndStoreNothing) {
    Listed("First", "http://relay.example/sites/BlueTag");
    struct Row {
        std::string argument;
        const char* detail;
    } rows[] = {
        {"", "Missing setting name"},
        {"=1 on " + cDate + " for client", "Missing setting name"},
        {"name on " + cDate + " for client", "Missing setting value"},
        {"n=1 at " + cDate + " for client", "Missing 'on' keyword"},
        {"n=1 on", "Missing effective date"},
        {"n=1 on " + cDate + " to client", "Missing 'for' keyword"},
        {"n=1 on " + cDate, "Missing 'for' keyword"},
        {"n=1 on " + cDate + " for", "syntax error"},
        {"n=1 on " + cDate + " for current", "Missing 'site' keyword"},
        {"n=1 on " + cDate + " for current place", "Missing 'site' keyword"},
        {"n=1 on " + cDate + " for Client", "Invalid command syntax"},
        {"n=1 on " + cDate + " for site", "Invalid command syntax"},
        {"n=1 on " + cDate + " for site greentag", "Invalid command syntax"},
        {"n=1 on " + cDate + " for everyone", "Invalid command syntax"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.argument);
        EXPECT_FALSE(RunLine("setting " + row.argument));
        EXPECT_TRUE(ClientLogHas("Command failed (" + std::string(row.detail) + ") setting " + row.argument));
    }
    EXPECT_FALSE(Stored("Client", "n"));
    // An unreadable date ends the command without a further line.
    const size_t lines = ClientLogEntries().size();
    EXPECT_FALSE(RunLine("setting n=1 on \"never\" for client"));
    EXPECT_EQ(ClientLogEntries().size(), lines);
    EXPECT_FALSE(RunLine("setting delete n on \"never\" for client"));
    EXPECT_TRUE(ClientLogHas("Command failed (Invalid effective date) setting delete n on \"never\" for client"));
    EXPECT_FALSE(RunLine("setting delete"));
}

TEST_F(SiteCommandsTest, TheLockStateIsSetOnlyByTheConsoleToTrueOrFalse) {
    const std::string lockLine = "setting __lockstate=TRUE on " + cDate + " for client";
    for (const char* controller : {"client", "nobody"}) {
        SCOPED_TRACE(controller);
        OptionsManager::The().SetActionLockController(controller);
        EXPECT_FALSE(RunLine(lockLine));
        EXPECT_TRUE(ClientLogHas("Command failed (invalid setting command for action lock) " + lockLine));
    }
    OptionsManager::The().SetActionLockController("console");
    EXPECT_FALSE(RunLine("setting __LockState=maybe on " + cDate + " for client"));
    EXPECT_TRUE(ClientLogHas("Command failed (invalid setting command for action lock) setting __LockState=maybe"));
    EXPECT_FALSE(Stored("Client", "__lockstate"));
    EXPECT_TRUE(RunLine(lockLine));
    EXPECT_EQ(Stored("Client", "__lockstate"), "TRUE");
    // Deleting the lock state is refused without a line; for a site it is an ordinary name.
    const size_t lines = ClientLogEntries().size();
    EXPECT_FALSE(RunLine("setting delete __LockState on \"Tue, 02 Jun 2026 10:00:00 +0000\" for client"));
    EXPECT_EQ(ClientLogEntries().size(), lines);
    EXPECT_EQ(Stored("Client", "__lockstate"), "TRUE");
    EXPECT_TRUE(RunLine("setting __LockState=maybe on " + cDate + " for current site"));
    EXPECT_EQ(Stored("Sites\\S", "__LockState"), "maybe");
}

TEST_F(SiteCommandsTest, RelaySettingsForceARelaySelectionOnlyForTheClient) {
    auto run = [this](const std::string& line) {
        return testsupport::RunInChild([this, line] {
            if (!RunLine(line)) return 1;
            return ControlManager::The().GetForceRelaySelect() ? 10 : 20;
        });
    };
    EXPECT_EQ(run("setting __RelayServer1=http://r:52311 on " + cDate + " for client"), 10);
    EXPECT_EQ(run("setting __relayserver2=x on " + cDate + " for client"), 10);
    EXPECT_EQ(run("setting __RelaySelect_Automatic=1 on " + cDate + " for client"), 10);
    EXPECT_EQ(run("setting delete __RelayServer1 on " + cDate + " for client"), 10);
    EXPECT_EQ(run("setting __RelayServer1=http://r:52311 on " + cDate + " for current site"), 20);
    EXPECT_EQ(run("setting __RelayServer3=x on " + cDate + " for client"), 20);
    EXPECT_EQ(run("relay select"), 10);
}

TEST_F(SiteCommandsTest, AFipsModeThatCannotBeEnteredStopsTheAgent) {
    const int result = testsupport::RunInChild([this] {
        testsupport::ActionMastheadPathOverride masthead(m_dir / "missing-masthead");
        ResetFipsDecisionForTesting();
        const std::string line = "setting _ZIVClient_Cryptography_FipsMode=required on " + cDate + " for client";
        if (RunLine(line)) return 1;
        if (!ClientLogHas("Command failed (Error reconfiguring fips mode) " + line)) return 2;
        if (!ControlManager::The().GetStopRequest()) return 3;
        if (ControlManager::The().GetStopReason() != 28u) return 4;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

TEST_F(SiteCommandsTest, AdministratorsAndAdministrativeRights) {
    EXPECT_TRUE(RunLine("administrator add \"jane.doe\" on " + cDate));
    EXPECT_EQ(Stored("Administrators", "jane%2Edoe"), "allow");
    EXPECT_EQ(gColumnUpdates, 1);
    EXPECT_EQ(gOperatorResolutions, 1);
    EXPECT_TRUE(RunLine("administrator delete jane.doe on \"Tue, 02 Jun 2026 10:00:00 +0000\""));
    EXPECT_FALSE(Stored("Administrators", "jane%2Edoe"));
    EXPECT_EQ(gColumnUpdates, 2);

    EXPECT_TRUE(RunLine("administrative rights disable on " + cDate));
    EXPECT_EQ(Stored("Client", "__AdministrativeRights"), "disabled");
    EXPECT_TRUE(RunLine("administrative rights enable on \"Tue, 02 Jun 2026 10:00:00 +0000\""));
    EXPECT_EQ(Stored("Client", "__AdministrativeRights"), "enabled");
    EXPECT_EQ(gOperatorResolutions, 4);

    const size_t lines = ClientLogEntries().size();
    EXPECT_FALSE(RunLine("administrator add"));
    EXPECT_EQ(ClientLogEntries().size(), lines);
    EXPECT_FALSE(RunLine("administrator add jane as " + cDate));
    EXPECT_TRUE(ClientLogHas("Command failed (Missing 'on' keyword) administrator add jane as"));
    EXPECT_FALSE(RunLine("administrator add jane on \"never\""));
    EXPECT_TRUE(ClientLogHas("Command failed (Error writing setting) administrator add jane on \"never\""));
    EXPECT_FALSE(RunLine("administrative rights enable on"));
    EXPECT_TRUE(ClientLogHas("Command failed (Missing effective date) administrative rights enable on"));
    EXPECT_EQ(gColumnUpdates, 2);
}

TEST_F(SiteCommandsTest, TheClientResetTakesTheEffectiveDatesOfEveryStore) {
    for (const std::string& line :
         {"setting x=1 on " + cDate + " for client", "setting y=2 on " + cDate + " for current site",
          "administrator add jane on " + cDate, "custom site subscribe lab as Lab on " + cDate})
        ASSERT_TRUE(RunLine(line)) << line;
    const std::pair<std::string, std::string> names[] = {
        {"Client", "x"}, {"Sites\\S", "y"}, {"Administrators", "jane"}, {"CustomSites", "lab"}};
    for (const auto& [subsection, name] : names) ASSERT_EQ(Stored(subsection, name, "effective date"), cDate.substr(1, cDate.size() - 2));
    EXPECT_TRUE(ActionShellCommand::ResetSettingsEffectiveDates());
    for (const auto& [subsection, name] : names) {
        SCOPED_TRACE(subsection);
        EXPECT_NE(Stored(subsection, name, "effective date"), cDate.substr(1, cDate.size() - 2));
        EXPECT_TRUE(Stored(subsection, name));
    }
}

TEST_F(SiteCommandsTest, CustomSiteTagsAreCheckedBeforeAnythingIsStored) {
    const std::string tag64(64, 'T');
    EXPECT_TRUE(RunLine("custom site subscribe " + tag64 + " as \"Blue%20Sky\" on " + cDate));
    EXPECT_EQ(Stored("CustomSites", tag64), "Blue Sky");
    EXPECT_EQ(gColumnUpdates, 1);
    struct Row {
        std::string argument;
        const char* detail;
    } rows[] = {
        {std::string(65, 'T') + " as Name on " + cDate, "Invalid sitetag"},
        {"bad! as Name on " + cDate, "Invalid sitetag"},
        {"good as on " + cDate, "Missing 'on' keyword"},
        {"good as \"\" on " + cDate, "Missing sitename"},
        {"good like Name on " + cDate, "Missing 'as' keyword"},
        {"good as Name on", "Missing effective date"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.argument);
        EXPECT_FALSE(RunLine("custom site subscribe " + row.argument));
        EXPECT_TRUE(ClientLogHas("Command failed (" + std::string(row.detail) + ") custom site subscribe " +
                                 row.argument));
    }
    EXPECT_FALSE(RunLine("custom site unsubscribe bad! on " + cDate));
    EXPECT_TRUE(ClientLogHas("Command failed (Invalid sitetag) custom site unsubscribe bad!"));
    EXPECT_TRUE(RunLine("custom site unsubscribe " + tag64 + " on \"Tue, 02 Jun 2026 10:00:00 +0000\""));
    EXPECT_FALSE(Stored("CustomSites", tag64));
    EXPECT_FALSE(Stored("CustomSites", "good"));
    EXPECT_EQ(gColumnUpdates, 2);
}

TEST_F(SiteCommandsTest, TheGatherScheduleTakesOnlyAWholeNumberOfSecondsWithin32Bits) {
    const uint32_t before = m_site.Schedule().userRepeat;
    for (const char* text : {"", "abc", "-1", "0", "4294967296", "18446744073709551617", "1.5", "600s", "+600"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(RunLine(std::string("site gather schedule seconds ") + text));
        EXPECT_TRUE(ClientLogHas(std::string("Command failed (Invalid gather schedule seconds) "
                                             "site gather schedule seconds ") + text));
        EXPECT_EQ(m_site.Schedule().option, 0u);
        EXPECT_EQ(m_site.Schedule().userRepeat, before);
    }
    const size_t lines = ClientLogEntries().size();
    EXPECT_TRUE(RunLine("site gather schedule seconds 600"));
    EXPECT_EQ(m_site.Schedule().option, 1u);
    EXPECT_EQ(m_site.Schedule().userRepeat, 600u);
    EXPECT_TRUE(RunLine("site gather schedule seconds 4294967295"));
    EXPECT_EQ(m_site.Schedule().userRepeat, 4294967295u);
    EXPECT_EQ(ClientLogEntries().size(), lines);
}

TEST_F(SiteCommandsTest, SitesAreLeftOnlyFromTheListAndNeverTheActionSite) {
    Site* action = Listed("Actions", "http://relay.example/actionsite", SiteType(true, 0, nullptr, nullptr));
    ASSERT_NE(action, nullptr);
    ActionShellCommand fromAction(42, 0, action, 123, m_configuration, m_parameters, m_downloads);
    m_text = "unsubscribe";
    m_rest = ConstData(m_text);
    ASSERT_TRUE(fromAction.GetCommand(m_rest));
    PortableThread* thread = nullptr;
    bool paused = false, force = false;
    uint32_t seconds = 0;
    ActionShellCommand::ExecuteContext context{thread, paused, seconds, force, false, m_rest, m_lines};
    EXPECT_FALSE(fromAction.Execute(context));
    EXPECT_TRUE(ClientLogHas("Command failed (Cannot unsubscribe from action site) unsubscribe"));
    EXPECT_NE(Site::FindSiteByName(Stringy("Actions")), nullptr);

    // An action without a site.
    ActionShellCommand siteless(42, 0, nullptr, 123, m_configuration, m_parameters, m_downloads);
    for (const char* line : {"unsubscribe", "site force evaluation"}) {
        SCOPED_TRACE(line);
        m_text = line;
        m_rest = ConstData(m_text);
        ASSERT_TRUE(siteless.GetCommand(m_rest));
        EXPECT_FALSE(siteless.Execute(context));
        EXPECT_TRUE(ClientLogHas("Command failed (Site not found) " + std::string(line)));
    }
    EXPECT_TRUE(gUnsubscribed.empty());

    Site* listed = Listed("Leaving", "http://relay.example/sites/leaving");
    ActionShellCommand fromListed(42, 0, listed, 123, m_configuration, m_parameters, m_downloads);
    m_text = "unsubscribe";
    m_rest = ConstData(m_text);
    ASSERT_TRUE(fromListed.GetCommand(m_rest));
    EXPECT_TRUE(fromListed.Execute(context));
    EXPECT_EQ(gUnsubscribed, std::vector<const Site*>{listed});
    EXPECT_EQ(Site::FindSiteByName(Stringy("Leaving")), nullptr);
}

TEST_F(SiteCommandsTest, SubscribingIsForTheMasterActionSiteAndNeedsAMasthead) {
    // From a content site: false without a line.
    EXPECT_FALSE(RunLine("subscribe \"/nowhere/masthead\""));
    EXPECT_TRUE(ClientLogEntries().empty());

    Site* action = Listed("Actions", "http://relay.example/actionsite", SiteType(true, 0, nullptr, nullptr));
    Site* added = Listed("Added", "http://relay.example/added");
    static Site* s_added = nullptr;
    s_added = added;
    m_hooks.Hooks().AddSiteFromMasthead = [](const FileLocation&) { return s_added; };
    const std::string masthead = m_dir / "site.masthead";
    testsupport::WriteWholeFile(masthead, "masthead");
    ActionShellCommand command(42, 0, action, 123, m_configuration, m_parameters, m_downloads);
    for (const auto& [line, result] : std::vector<std::pair<std::string, bool>>{
             {"subscribe \"" + m_dir / "missing" + "\"", false}, {"subscribe \"" + masthead + "\"", true}}) {
        SCOPED_TRACE(line);
        m_text = line;
        m_rest = ConstData(m_text);
        ASSERT_TRUE(command.GetCommand(m_rest));
        PortableThread* thread = nullptr;
        bool paused = false, force = false;
        uint32_t seconds = 0;
        ActionShellCommand::ExecuteContext context{thread, paused, seconds, force, false, m_rest, m_lines};
        EXPECT_EQ(command.Execute(context), result);
    }
    EXPECT_TRUE(ClientLogHas("Command failed (Masthead not found) subscribe"));
    EXPECT_TRUE(ClientLogHas("Command succeeded subscribe \"" + masthead + "\""));
    EXPECT_EQ(added->GetActionAfterGather(), 1u);
    EXPECT_TRUE(ControlManager::The().GetGatherSelectedPending());
    ControlManager::The().SetGatherSelectedPending(false);
}

}  // namespace
