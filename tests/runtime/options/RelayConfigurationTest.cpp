// The relay configuration of the options manager and the service URLs built
// from it, byte for byte; the relay settings it reads and writes; and the
// event messages it writes, which never carry a credential.
#include <gtest/gtest.h>

#include <string>

#include "../TestConfigFile.h"
#include "formats/url/URL.h"
#include "formats/url/URLInfo.h"
#include "runtime/logs/EMsg.h"
#include "runtime/options/OptionsManager.h"

namespace {

using testconfig::TestConfigFile;

std::string S(const Stringy& s) { return std::string(s.CString(), s.GetLength()); }

class RelayConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A state of its own for every test: not root, not via a local
        // relay, downloads from the control server, nothing known yet (the
        // action site's port included: m_relayConfiguration puts back the
        // state of before the test, in which none is known).
        OptionsManager& options = Options();
        options.SetConfigurationMain(false);
        options.SetRelayControlServer("");
        options.SetRegistrationUrl(Stringy());
        options.SetReportUrl(Stringy());
        options.SetMirrorGatherUrl(Stringy());
        options.SetMirrorDownloadUrl(Stringy());
    }

    static OptionsManager& Options() { return OptionsManager::The(); }

    // As the agent does: the URL's parts read first, then handed over.
    void ActionSite(const char* url) {
        URL site{ConstData(url)};
        URLInfo info(site);
        ConstData authority = info.Authority().Text();
        std::optional<uint32_t> port;
        if (info.HasPort()) port = info.Port();
        std::optional<ConstData> scheme;
        if (info.HasScheme()) scheme = info.Scheme();
        Options().SetActionSiteInfo(scheme, authority, port);
    }

    // Turns on the event-message file at the debug level.
    std::string EnableEvents() {
        std::string file = m_config.Dir() / "events.txt";
        m_config.SetSetting("_ZIVClient_EMsg_Detail", "10");
        m_config.SetSetting("_ZIVClient_EMsg_File", file);
        m_config.Write();
        EMsg::SetLogDetail();
        return file;
    }

    TestConfigFile m_config;
    RelayConfigurationOverride m_relayConfiguration;
};

TEST_F(RelayConfigurationTest, RegistrationBesideTheRootServerWithoutAPort) {
    OptionsManager& options = Options();
    // A site without a port keeps a port learnt before; the fixture starts
    // with none known.
    ActionSite("http://site.example/a");
    ASSERT_TRUE(options.ActionSitePort().IsEmpty());
    options.SetConfigurationRoot();
    Stringy url;
    options.GetRegistrationUrl(url);
    EXPECT_EQ(S(url), "http://127.0.0.1/cgi-bin/quellport/clientregister.exe");
}

TEST_F(RelayConfigurationTest, ActionSiteParts) {
    ActionSite("http://relay.example:52311/cgi-bin/quellgather/actionsite");
    EXPECT_EQ(S(Options().ActionSiteScheme()), "http");
    EXPECT_EQ(S(Options().ActionSitePort()), "52311");
    EXPECT_EQ(S(Options().ActionSiteAddrPort()), "relay.example:52311");
    // A URL without a port keeps the port known before; the authority always changes.
    ActionSite("https://other.example/x");
    EXPECT_EQ(S(Options().ActionSiteScheme()), "https");
    EXPECT_EQ(S(Options().ActionSitePort()), "52311");
    EXPECT_EQ(S(Options().ActionSiteAddrPort()), "other.example");
}

TEST_F(RelayConfigurationTest, ControlServerKeepsOneTrailingSlash) {
    OptionsManager& options = Options();
    options.SetRelayControlServer("relay.example:52311");
    EXPECT_EQ(S(options.RelayControlServer()), "relay.example:52311/");
    options.SetRelayControlServer("relay.example:52311/");
    EXPECT_EQ(S(options.RelayControlServer()), "relay.example:52311/");
    options.SetRelayControlServer("");
    EXPECT_EQ(S(options.RelayControlServer()), "");
}

TEST_F(RelayConfigurationTest, UrlsThroughTheControlServer) {
    OptionsManager& options = Options();
    ActionSite("http://site.example:52311/cgi-bin/quellgather/actionsite");
    options.SetRelayControlServer("relay.example:8080");
    Stringy url;
    options.BuildReportUrl(url);
    EXPECT_EQ(S(url), "http://relay.example:8080/cgi-bin/quellport/PostResults.exe");
    options.BuildRegistrationUrl(url);
    EXPECT_EQ(S(url), "http://relay.example:8080/cgi-bin/quellport/clientregister.exe");
    options.BuildGatherUrl(false, ConstData("http://site.example:52311/cgi-bin/quellgather/actionsite"), url);
    EXPECT_EQ(S(url),
              "http://relay.example:8080/cgi-bin/quellport/ZIVGatherMirror.exe?url="
              "http://site.example:52311/cgi-bin/quellgather/actionsite");
    // The leading flag does not change the result.
    Stringy flagged;
    options.BuildGatherUrl(true, ConstData("http://site.example:52311/cgi-bin/quellgather/actionsite"), flagged);
    EXPECT_EQ(S(flagged), S(url));
    options.BuildUploadParentRelay(url);
    EXPECT_EQ(S(url), "http://relay.example:8080");
}

TEST_F(RelayConfigurationTest, ServicePathSettingsReplaceTheDefaults) {
    OptionsManager& options = Options();
    ActionSite("http://site.example/");
    options.SetRelayControlServer("relay.example");
    m_config.SetSetting("__PathToReportRelayCGI", "custom/post.cgi");
    m_config.SetSetting("__PathToGatherRelayCGI", std::string(1023, 'p'));  // too long: the default
    m_config.Write();
    Stringy url;
    options.BuildReportUrl(url);
    EXPECT_EQ(S(url), "http://relay.example/custom/post.cgi");
    options.BuildGatherUrl(false, ConstData("s"), url);
    EXPECT_EQ(S(url), "http://relay.example/cgi-bin/quellport/ZIVGatherMirror.exe?url=s");
}

TEST_F(RelayConfigurationTest, UrlsWithoutAControlServer) {
    OptionsManager& options = Options();
    ActionSite("http://site.example:52311/a");
    options.SetRegistrationUrl(Stringy("http://masthead.example/register"));
    options.SetReportUrl(Stringy("http://masthead.example/report"));
    Stringy url;
    options.BuildRegistrationUrl(url);
    EXPECT_EQ(S(url), "http://masthead.example/register");
    options.BuildReportUrl(url);
    EXPECT_EQ(S(url), "http://masthead.example/report");
    // No mirror either: the site URL itself, unchanged.
    options.BuildGatherUrl(false, ConstData("http://site.example:52311/a?b=%20c"), url);
    EXPECT_EQ(S(url), "http://site.example:52311/a?b=%20c");
    options.SetMirrorGatherUrl(Stringy("http://mirror.example/gather"));
    options.BuildGatherUrl(false, ConstData("http://site.example:52311/a"), url);
    EXPECT_EQ(S(url), "http://mirror.example/gather?url=http://site.example:52311/a");
    options.BuildUploadParentRelay(url);
    EXPECT_EQ(S(url), "http://site.example:52311");
}

TEST_F(RelayConfigurationTest, RegistrationBesideTheRootServer) {
    OptionsManager& options = Options();
    ActionSite("http://site.example:52311/a");
    m_config.SetSetting("__Relay_Control_Server1", "stale");
    m_config.SetSetting("__Relay_Control_Server2", "stale");
    m_config.SetSetting("__RelayServer1", "http://stale.example/");
    m_config.SetSetting("__RelayServer2", "http://stale.example/");
    m_config.Write();
    options.SetConfigurationRoot();
    EXPECT_TRUE(options.IsRootServer());
    EXPECT_TRUE(options.IsControlViaLocal());
    EXPECT_EQ(S(options.RelaySelectAddrPort()), "");
    Stringy url;
    options.GetRegistrationUrl(url);
    EXPECT_EQ(S(url), "http://127.0.0.1:52311/cgi-bin/quellport/clientregister.exe");
    EXPECT_EQ(m_config.StoredValue("__Relay_Control_Server1"), std::string(""));
    EXPECT_EQ(m_config.StoredValue("__Relay_Control_Server2"), std::string(""));
    Stringy last;
    options.GetLastAttemptedRegistrationUrl(last);
    EXPECT_EQ(S(last), S(url));
    // The root configuration clears both download relays.
    EXPECT_EQ(m_config.StoredValue("__RelayServer1"), std::string(""));
    EXPECT_EQ(m_config.StoredValue("__RelayServer2"), std::string(""));
}

TEST_F(RelayConfigurationTest, RegistrationThroughALocalRelay) {
    OptionsManager& options = Options();
    ActionSite("http://site.example:52311/a");
    options.SetConfiguration(true, Stringy("parent.example:52311"));
    Stringy url;
    options.GetRegistrationUrl(url);
    EXPECT_EQ(S(url), "http://127.0.0.1:52311/cgi-bin/quellport/clientregister.exe");
    EXPECT_EQ(m_config.StoredValue("__Relay_Control_Server1"), std::string("http://parent.example:52311"));
    EXPECT_EQ(m_config.StoredValue("__Relay_Control_Server2"), std::string(""));
}

TEST_F(RelayConfigurationTest, RegistrationWithTheParent) {
    OptionsManager& options = Options();
    ActionSite("http://site.example:52311/a");
    options.SetConfiguration(false, Stringy("parent.example:8000"));
    Stringy url;
    options.GetRegistrationUrl(url);
    EXPECT_EQ(S(url), "http://parent.example:8000/cgi-bin/quellport/clientregister.exe");
    options.SetConfigurationMain(false);
    options.GetRegistrationUrl(url);
    EXPECT_EQ(S(url), "http://site.example:52311/cgi-bin/quellport/clientregister.exe");
}

TEST_F(RelayConfigurationTest, DownloadRelayUrls) {
    OptionsManager& options = Options();
    ActionSite("http://site.example:52311/a");
    Stringy url;
    options.SetConfiguration(false, Stringy("relay.example:52311"));
    options.BuildLocalDownloadRelayUrl(url);
    EXPECT_EQ(S(url), "http://relay.example:52311/quellmirror/downloads");
    options.SetConfiguration(true, Stringy("relay.example:52311"));
    options.BuildLocalDownloadRelayUrl(url);
    EXPECT_EQ(S(url), "http://127.0.0.1:52311/quellmirror/downloads");
    options.SetConfigurationDownloadsOnly();
    EXPECT_FALSE(options.GetDownloadsFromControlServer());
    options.BuildLocalDownloadRelayUrl(url);
    EXPECT_EQ(S(url), "");
    options.BuildManualRelayUrl(ConstData("manual.example"), url);
    EXPECT_EQ(S(url), "http://manual.example:52311/quellmirror/downloads/");
}

TEST_F(RelayConfigurationTest, AutomaticSelectionNamesThePrimaryRelay) {
    OptionsManager& options = Options();
    ActionSite("http://site.example:52311/a");
    m_config.SetDatedSetting("__RelaySelect_Automatic", "1", "Mon, 01 Jun 2026 10:00:00 +0000");
    m_config.SetSetting("__RelayServer2", "http://old.example/");
    m_config.Write();
    options.SetConfiguration(false, Stringy("picked.example:52311"));
    EXPECT_EQ(m_config.StoredValue("__RelayServer1"), std::string("http://picked.example:52311/quellmirror/downloads/"));
    EXPECT_EQ(m_config.StoredValue("__RelayServer2"), std::string(""));
    EXPECT_EQ(S(options.PrimaryDownloadRelayUrl()), "http://picked.example:52311/quellmirror/downloads/");
    // The relay settings take the automatic selection's effective date.
    EXPECT_EQ(m_config.StoredDate("__RelayServer1"), std::string("Mon, 01 Jun 2026 10:00:00 +0000"));
    EXPECT_EQ(m_config.StoredDate("__RelayServer2"), std::string("Mon, 01 Jun 2026 10:00:00 +0000"));

    // The other two outcomes name the action site's own relay.
    options.SetConfigurationMain(false);
    EXPECT_EQ(m_config.StoredValue("__RelayServer1"), std::string("http://site.example:52311/quellmirror/downloads/"));
    options.SetConfigurationDownloadsOnly();
    EXPECT_EQ(m_config.StoredValue("__RelayServer1"), std::string("http://site.example:52311/quellmirror/downloads/"));
    EXPECT_EQ(m_config.StoredValue("__RelayServer2"), std::string(""));

    // Without automatic selection the relay settings are left alone.
    m_config.Clear();
    m_config.SetSetting("__RelayServer1", "http://manual.example/");
    m_config.Write();
    options.SetConfiguration(false, Stringy("picked.example:52311"));
    EXPECT_EQ(m_config.StoredValue("__RelayServer1"), std::string("http://manual.example/"));
}

TEST_F(RelayConfigurationTest, OverLongRelaySettingsAreReset) {
    OptionsManager& options = Options();
    m_config.SetSetting("__RelayServer1", std::string(1023, 'r'));
    m_config.SetSetting("_ZIVClient_RelaySelect_TertiaryRelayList", std::string(16383, 't'));
    m_config.SetSetting("_ZIVClient_RelaySelect_FailoverRelay", "http://failover.example/");
    m_config.Write();
    EXPECT_EQ(S(options.PrimaryDownloadRelayUrl()), "");
    EXPECT_EQ(m_config.StoredValue("__RelayServer1"), std::string(""));
    EXPECT_EQ(S(options.ManualRelayList()), "");
    EXPECT_EQ(m_config.StoredValue("_ZIVClient_RelaySelect_TertiaryRelayList"), std::string(""));
    EXPECT_EQ(S(options.FailoverRelayUrl()), "http://failover.example/");
    EXPECT_EQ(S(options.SecondaryDownloadRelayUrl()), "");

    options.SetManualRelayList(Stringy(std::string(16382, 'm').c_str()));
    EXPECT_EQ(options.ManualRelayList().GetLength(), 16382u);
    options.SetFailoverRelayUrl(Stringy("http://next.example/"));
    EXPECT_EQ(m_config.StoredValue("_ZIVClient_RelaySelect_FailoverRelay"), std::string("http://next.example/"));
}

TEST_F(RelayConfigurationTest, EventsAreWrittenWithoutCredentials) {
    std::string events = EnableEvents();
    OptionsManager& options = Options();
    ActionSite("http://site.example:52311/a");
    options.SetRelayControlServer("admin:s3cret@relay.example:52311");
    options.SetConfiguration(true, Stringy("agent:pa55word@parent.example:52311"));
    Stringy url;
    options.GetRegistrationUrl(url);
    options.SetConfiguration(false, Stringy("agent:pa55word@parent.example:52311"));
    options.GetRegistrationUrl(url);
    std::string written = testsupport::ReadWholeFile(events);
    EXPECT_NE(written.find("Setting control server"), std::string::npos);
    EXPECT_NE(written.find("Attempting to register via local relay to potential parent."), std::string::npos);
    EXPECT_NE(written.find("Attempting to register via with parent."), std::string::npos);
    EXPECT_NE(written.find("relay.example:52311"), std::string::npos);
    EXPECT_EQ(written.find("s3cret"), std::string::npos);
    EXPECT_EQ(written.find("pa55word"), std::string::npos);
    // The setting itself still holds what registration needs.
    EXPECT_EQ(m_config.StoredValue("__Relay_Control_Server1"),
              std::string("http://agent:pa55word@parent.example:52311"));

    // Beside the root server the attempt is an event of its own.
    options.SetConfigurationRoot();
    options.GetRegistrationUrl(url);
    EXPECT_NE(testsupport::ReadWholeFile(events).find("Attempting to register via local root."), std::string::npos);
}

}  // namespace
