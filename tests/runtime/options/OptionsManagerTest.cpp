// The options manager's global options and the getters with rules of their
// own. Every test starts from a configuration file of its own; the stored
// texts are read back from the file independently of the code.
#include "runtime/options/OptionsManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

#include "../TestConfigFile.h"
#include "runtime/BootTimeTexts.h"
#include "runtime/threads/ClientCpuBudget.h"
#include "formats/url/URLInfo.h"
#include "foundation/languages/TextToTime.h"
#include "runtime/logs/EMsg.h"
#include "runtime/storage/StoragePath.h"

namespace {

using testconfig::TestConfigFile;

std::string S(const Stringy& s) { return std::string(s.CString(), s.GetLength()); }
OptionsManager& Options() { return OptionsManager::The(); }
using testoptions::BootTime;
using testoptions::PostponedBootTime;

class OptionsManagerTest : public ::testing::Test {
protected:
    void Write() { m_config.Write(); }
    // Turns on the event-message file at every level.
    std::string EnableEvents() {
        std::string file = m_config.Dir() / "events.txt";
        m_config.SetSetting("_ZIVClient_EMsg_Detail", "4294967295");
        m_config.SetSetting("_ZIVClient_EMsg_File", file);
        Write();
        EMsg::SetLogDetail();
        return file;
    }
    void TearDown() override {
        m_config.Clear();
        Write();
        EMsg::SetLogDetail();
    }
    TestConfigFile m_config;
};

TEST_F(OptionsManagerTest, GlobalOptionDefaults) {
    OptionsManager& options = Options();
    EXPECT_EQ(options.ComputerId(), 0u);
    EXPECT_EQ(options.GetRegistrationCount(), 0u);
    EXPECT_EQ(options.GetReportSequenceNumber(), 1u);
    EXPECT_EQ(options.GetLastFullReportSequenceNumber(), 1u);
    EXPECT_EQ(options.GetLastKnownClockShift(), TimeInterval());
    Instant untouched(77);
    EXPECT_FALSE(options.GetLastRelaySelectTime(untouched));
    EXPECT_FALSE(options.GetPostponedActionRemindTime(untouched));
    EXPECT_EQ(untouched, Instant(77));
    EXPECT_EQ(S(options.GetRelayVersionString()), "");
    EXPECT_EQ(S(options.GetRegistrationServerVersionString()), "");
    EXPECT_EQ(S(options.GetServerName()), "");
    EXPECT_EQ(options.GetServerId(), 0u);
    EXPECT_FALSE(options.GatherManualOnly());
    EXPECT_FALSE(options.GatherOnlyDuringUserPeriod());
    EXPECT_EQ(options.GatherUserPeriodStart(), 21600u);
    EXPECT_EQ(options.GatherUserPeriodEnd(), 79200u);
    EXPECT_EQ(options.GetPostponedActionRemindIntervalSeconds(), 1800);
    EXPECT_EQ(options.GetActiveActionId(), 0u);
    EXPECT_FALSE(options.GetRestartAttempted());
    EXPECT_TRUE(options.GetCarbonCopyLocation().IsEmpty());
    EXPECT_TRUE(options.GetEncryptedCarbonCopyPath().IsEmpty());
    EXPECT_EQ(BootTime(), "<absent>");
    EXPECT_EQ(PostponedBootTime(), "<absent>");
    EXPECT_EQ(options.AskToConnect(), 0u);
    EXPECT_FALSE(options.GetUseUrlMoniker());
    EXPECT_EQ(options.GetMaxSleepAdjust(), 1000u);
    EXPECT_EQ(options.GetMaxWork(), 500u);
    EXPECT_EQ(options.GetMaxSleep(), 3600000u);
}

TEST_F(OptionsManagerTest, GlobalOptionsAreStoredAsTheirTypes) {
    OptionsManager& options = Options();
    options.SetComputerId(12345678901234ull);
    options.SetRegistrationCount(7);
    options.SetReportSequenceNumber(4000000000u);
    options.SetLastFullReportSequenceNumber(9);
    options.SetServerId(3);
    options.SetGatherManualOnly(true);
    options.SetActiveActionId(18446744073709551615ull);
    options.SetRestartAttempted(true);
    options.SetServerName(Stringy("server one"));
    options.SetLastRelayVersionString(Stringy("9.1.2"));
    options.SetRegistrationServerVersionString(Stringy("9.5"));
    options.SetBootTime("Tue, 02 Jun 2026 08:00:00 +0000");
    options.SetActionPostponedBootTime("");
    options.SetPostponedActionRemindIntervalSeconds(-5);

    const std::pair<const char*, const char*> stored[] = {
        {"ComputerId", "12345678901234"},
        {"RegCount", "7"},
        {"ReportSequenceNumber", "4000000000"},
        {"LastFullReportSequenceNumber", "9"},
        {"ServerId", "3"},
        {"GatherManualOnly", "1"},
        {"LastActiveActionId", "18446744073709551615"},
        {"AttemptedRestart", "1"},
        {"ServerName", "server one"},
        {"LastRelayVersion", "9.1.2"},
        {"LastRegistrationServerVersion", "9.5"},
        {"BootTime", "Tue, 02 Jun 2026 08:00:00 +0000"},
        {"ActionPostponedBootTime", ""},
        // The signed interval is kept in the unsigned 32-bit option.
        {"PostponedActionRemindIntervalSeconds", "4294967291"},
    };
    for (const auto& [name, text] : stored) {
        SCOPED_TRACE(name);
        EXPECT_EQ(m_config.StoredGlobal(name), std::string(text));
    }
    EXPECT_EQ(options.ComputerId(), 12345678901234ull);
    EXPECT_EQ(options.GetReportSequenceNumber(), 4000000000u);
    EXPECT_EQ(options.GetActiveActionId(), 18446744073709551615ull);
    EXPECT_TRUE(options.GatherManualOnly());
    EXPECT_TRUE(options.GetRestartAttempted());
    EXPECT_EQ(S(options.GetServerName()), "server one");
    EXPECT_EQ(BootTime(), "Tue, 02 Jun 2026 08:00:00 +0000");
    // Present but empty is not absent.
    EXPECT_EQ(PostponedBootTime(), "");
    EXPECT_EQ(options.GetPostponedActionRemindIntervalSeconds(), -5);
}

TEST_F(OptionsManagerTest, TimesAreWholeSecondsInSixtyFourBits) {
    OptionsManager& options = Options();
    // 2200-01-01 is past 2^32 seconds; the microseconds are dropped.
    const int64_t cSeconds2200 = 7258118400;
    options.SetLastRelaySelectTime(Instant(cSeconds2200 * 1000000 + 999999));
    options.SetPostponedActionRemindTime(Instant(1700000000 * int64_t(1000000) + 5));
    options.SetLastKnownClockShift(TimeInterval::Seconds(-90) - TimeInterval(400000));
    EXPECT_EQ(m_config.StoredGlobal("LastRelaySelectTime"), std::string("7258118400"));
    EXPECT_EQ(m_config.StoredGlobal("PostponedActionRemindTime"), std::string("1700000000"));
    // The clock shift is stored as the 64-bit two's complement of -90.
    EXPECT_EQ(m_config.StoredGlobal("LastKnownClockShift"), std::string("18446744073709551526"));

    Instant time;
    ASSERT_TRUE(options.GetLastRelaySelectTime(time));
    EXPECT_EQ(time, Instant(cSeconds2200 * 1000000));
    ASSERT_TRUE(options.GetPostponedActionRemindTime(time));
    EXPECT_EQ(time, Instant(1700000000 * int64_t(1000000)));
    EXPECT_EQ(options.GetLastKnownClockShift(), TimeInterval::Seconds(-90));
}

// A stored count of seconds whose microseconds do not fit 64 signed bits
// (a hand-edited or damaged file) reads as the latest or earliest moment,
// and the shift as the longest interval of its sign; the texts are read as
// the writer stores them, two's complement for the negative values.
TEST_F(OptionsManagerTest, StoredTimesTooLargeForMicrosecondsSaturate) {
    const int64_t cMax = std::numeric_limits<int64_t>::max();
    const int64_t cMin = std::numeric_limits<int64_t>::min();
    const int64_t cLastWholeSecond = cMax / 1000000 * 1000000;
    const struct {
        const char* stored;
        int64_t microseconds;
    } rows[] = {
        {"9223372036854", cLastWholeSecond},
        {"9223372036855", cMax},
        {"9223372036854775807", cMax},
        // -9223372036854 seconds still fit, -9223372036855 no longer do.
        {"18446734850337514762", -cLastWholeSecond},
        {"18446734850337514761", cMin},
        {"9223372036854775808", cMin},
        {"18446744073709551615", -1000000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        m_config.SetGlobalOption("LastRelaySelectTime", row.stored);
        m_config.SetGlobalOption("PostponedActionRemindTime", row.stored);
        m_config.SetGlobalOption("LastKnownClockShift", row.stored);
        Write();
        Instant time;
        ASSERT_TRUE(Options().GetLastRelaySelectTime(time));
        EXPECT_EQ(time.Microseconds(), row.microseconds);
        ASSERT_TRUE(Options().GetPostponedActionRemindTime(time));
        EXPECT_EQ(time.Microseconds(), row.microseconds);
        EXPECT_EQ(Options().GetLastKnownClockShift().Microseconds(), row.microseconds);
    }
}

TEST_F(OptionsManagerTest, AGlobalOptionThatIsNotANumberReadsAsAbsent) {
    m_config.SetGlobalOption("LastRelaySelectTime", "12ab");
    m_config.SetGlobalOption("ComputerId", "-4");
    Write();
    Instant time(5);
    EXPECT_FALSE(Options().GetLastRelaySelectTime(time));
    EXPECT_EQ(time, Instant(5));
    EXPECT_EQ(Options().ComputerId(), 0u);
}

TEST_F(OptionsManagerTest, ActionWorkAndSleepFollowThePriority) {
    m_config.SetSetting("_ZIVClient_Resource_WorkIdle", "10");
    m_config.SetSetting("_ZIVClient_Resource_SleepIdle", "10");
    m_config.SetSetting("_ZIVClient_Resource_ActionPercent", "5");
    m_config.SetSetting("_ZIVClient_Resource_WorkNormal", "200");
    m_config.SetSetting("_ZIVClient_Resource_SleepNormal", "400");
    m_config.SetSetting("_ZIVClient_Resource_WorkLowest", "40");
    m_config.SetSetting("_ZIVClient_Resource_SleepLowest", "60");
    Write();
    OptionsManager& options = Options();
    options.RefreshRealtimeControls();
    options.SetPriority(OptionsManager::cPriorityIdle);
    EXPECT_EQ(options.GetPriority(), 1);
    EXPECT_EQ(options.GetActionWork(), 1u);  // 10 x 5 / 100 is 0, raised to 1
    EXPECT_EQ(options.GetActionSleep(), 0u);
    options.SetPriority(OptionsManager::cPriorityNormal);
    EXPECT_EQ(options.GetActionWork(), 10u);
    EXPECT_EQ(options.GetActionSleep(), 20u);
    options.SetPriority(OptionsManager::cPriorityLowest);
    EXPECT_EQ(options.GetActionWork(), 2u);
    EXPECT_EQ(options.GetActionSleep(), 3u);
    // Any other level counts as idle.
    options.SetPriority(7);
    EXPECT_EQ(options.GetActionWork(), 1u);
    options.SetPriority(OptionsManager::cPriorityIdle);

    // The CPU budget gets the idle pair as low and the normal pair as high priority.
    EXPECT_EQ(ClientCpuBudget::The().GetLowPriorityWork(), 10u);
    EXPECT_EQ(ClientCpuBudget::The().GetLowPrioritySleep(), 10u);
    EXPECT_EQ(ClientCpuBudget::The().GetHighPriorityWork(), 200u);
    EXPECT_EQ(ClientCpuBudget::The().GetHighPrioritySleep(), 400u);
}

TEST_F(OptionsManagerTest, ListenPortIsReadOnlyWhileItIsTheDefault) {
    // The kept port is the process's: the next test finds the default again.
    ListenPortOverride listenPort;
    OptionsManager& options = Options();
    m_config.SetGlobalOption("ListenPort", "65535");
    Write();
    EXPECT_EQ(options.ListenPort(), 6603);
    m_config.SetGlobalOption("ListenPort", "70000");
    Write();
    EXPECT_EQ(options.ListenPort(), 6603);
    m_config.SetGlobalOption("ListenPort", "0");
    Write();
    EXPECT_EQ(options.ListenPort(), 0);
    // Once a port other than 6603 is held the store is not read again.
    m_config.SetGlobalOption("ListenPort", "9000");
    Write();
    EXPECT_EQ(options.ListenPort(), 0);

    options.SetListenPort(52311, Stringy("00:11:22:33:44:55;10.0.0.7/24"));
    EXPECT_EQ(options.ListenPort(), 52311);
    EXPECT_EQ(m_config.StoredGlobal("ListenPort"), std::string("52311"));
    ConstData adapter = options.GetWOLNetInfo();
    EXPECT_EQ(std::string(adapter.Chars(), adapter.Length()), "00:11:22:33:44:55;10.0.0.7/24");
}

TEST_F(OptionsManagerTest, ProxyChangesAreReported) {
    OptionsManager& options = Options();
    m_config.SetSetting("_ZIVClient_Comm_ProxyUser", "user");
    m_config.SetSetting("_ZIVClient_Comm_ProxyPass", "hunter2");
    m_config.SetSetting("_ZIVClient_Comm_ProxyServer", "proxy.example");
    m_config.SetSetting("_ZIVClient_Comm_ProxyPort", "8080");
    Write();
    EXPECT_TRUE(options.RefreshCommunicationControls());
    EXPECT_EQ(S(options.GetProxyUser()), "user");
    EXPECT_EQ(S(options.GetProxyPass()), "hunter2");
    EXPECT_EQ(S(options.GetProxyServer()), "proxy.example");
    EXPECT_EQ(options.GetProxyPort(), 8080);
    EXPECT_FALSE(options.RefreshCommunicationControls());

    m_config.SetSetting("_ZIVClient_Comm_ProxyPort", "8081");
    Write();
    EXPECT_TRUE(options.RefreshCommunicationControls());
    EXPECT_EQ(options.GetProxyPort(), 8081);

    // A removed setting whose cached copy was not empty is a change.
    m_config.Clear();
    m_config.SetSetting("_ZIVClient_Comm_ProxyPort", "8081");
    m_config.SetSetting("_ZIVClient_Comm_ProxyServer", "proxy.example");
    m_config.SetSetting("_ZIVClient_Comm_ProxyUser", "user");
    Write();
    EXPECT_TRUE(options.RefreshCommunicationControls());
    EXPECT_EQ(S(options.GetProxyPass()), "");
    EXPECT_FALSE(options.RefreshCommunicationControls());

    m_config.Clear();
    Write();
    EXPECT_TRUE(options.RefreshCommunicationControls());
    EXPECT_EQ(options.GetProxyPort(), 0);
    EXPECT_EQ(S(options.GetProxyUser()), "");
}

TEST_F(OptionsManagerTest, ReportEncryptionWords) {
    struct Row {
        const char* stored;
        OptionsManager::ReportEncryption expected;
    };
    const Row rows[] = {
        {"required", OptionsManager::ReportEncryptionRequired},
        {"Required", OptionsManager::ReportEncryptionRequired},
        {"OPTIONAL", OptionsManager::ReportEncryptionOptional},
        {"none", OptionsManager::ReportEncryptionNone},
        {"", OptionsManager::ReportEncryptionNone},
        {" required", OptionsManager::ReportEncryptionNone},
        {"abcdefghijklmn", OptionsManager::ReportEncryptionNone},   // 14 characters: read, no such word
        {"requiredxxxxxxx", OptionsManager::ReportEncryptionNone},  // 15 characters: not read
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        m_config.SetSetting("_ZIVClient_Report_Encryption", row.stored);
        Write();
        EXPECT_EQ(Options().GetReportEncryption(), row.expected);
    }
    m_config.Clear();
    Write();
    EXPECT_EQ(Options().GetReportEncryption(), OptionsManager::ReportEncryptionNone);
}

TEST_F(OptionsManagerTest, ReportEncodingFallsBackToTheCallers) {
    EXPECT_EQ(S(Options().GetReportEncoding("utf-8")), "utf-8");
    m_config.SetSetting("_ZIVClient_Report_Encoding", "iso-8859-1");
    Write();
    EXPECT_EQ(S(Options().GetReportEncoding("utf-8")), "iso-8859-1");
    m_config.SetSetting("_ZIVClient_Report_Encoding", std::string(1023, 'e'));
    Write();
    EXPECT_EQ(S(Options().GetReportEncoding("utf-8")), "utf-8");
}

TEST_F(OptionsManagerTest, ThrottleGroupDefaultsToTheComputerId) {
    OptionsManager& options = Options();
    options.SetComputerId(0);
    EXPECT_EQ(S(options.GetThrottleGroup()), "0");
    options.SetComputerId(987654321012ull);
    EXPECT_EQ(S(options.GetThrottleGroup()), "987654321012");
    m_config.SetSetting("_ZIVClient_Download_ThrottleGroup", "lab");
    Write();
    EXPECT_EQ(S(options.GetThrottleGroup()), "lab");
    // Present but too long: empty, and the setting stays as it was.
    std::string tooLong(1023, 'g');
    m_config.SetSetting("_ZIVClient_Download_ThrottleGroup", tooLong);
    Write();
    EXPECT_EQ(S(options.GetThrottleGroup()), "");
    EXPECT_EQ(m_config.StoredValue("_ZIVClient_Download_ThrottleGroup"), tooLong);
}

TEST_F(OptionsManagerTest, ActionLocale) {
    OptionsManager& options = Options();
    Stringy locale("untouched");
    EXPECT_FALSE(options.GetActionLocale(locale));
    EXPECT_EQ(S(locale), "untouched");
    m_config.SetSetting("_ZIVClient_ActionManager_Locale", "de_DE");
    Write();
    EXPECT_TRUE(options.GetActionLocale(locale));
    EXPECT_EQ(S(locale), "de_DE");
    m_config.SetSetting("_ZIVClient_ActionManager_Locale", std::string(1023, 'l'));
    Write();
    EXPECT_TRUE(options.GetActionLocale(locale));
    EXPECT_EQ(S(locale), "");
}

TEST_F(OptionsManagerTest, RestartTimeoutZeroMeansNever) {
    EXPECT_EQ(Options().GetRestartTimeoutMinutes(), 60u);
    m_config.SetSetting("_ZIVClient_ActionManager_ForceShutdownAbandonMinutes", "0");
    Write();
    EXPECT_EQ(Options().GetRestartTimeoutMinutes(), 4294967295u);
}

TEST_F(OptionsManagerTest, QuietStartTimeHoldsAtMostFiveCharacters) {
    m_config.SetSetting("_ZIVClient_Resource_QuietStartTime", "22:30");
    Write();
    EXPECT_EQ(S(Options().GetQuietStartTime()), "22:30");
    m_config.SetSetting("_ZIVClient_Resource_QuietStartTime", "22:30x");
    Write();
    EXPECT_EQ(S(Options().GetQuietStartTime()), "");
}

TEST_F(OptionsManagerTest, AffiliationSeekListHasNoLengthLimit) {
    std::string list(30000, 'a');
    m_config.SetSetting("_ZIVClient_Register_Affiliation_SeekList", list);
    Write();
    Stringy seek;
    Options().GetAffiliationSeekList(seek);
    EXPECT_EQ(S(seek), list);
}

TEST_F(OptionsManagerTest, WrittenSettings) {
    OptionsManager& options = Options();
    options.SetShutdownReason("Client shutdown requested");
    EXPECT_EQ(m_config.StoredValue("_ZIVClient_LastShutdown_Reason"), std::string("Client shutdown requested"));
    options.SetRelevanceResetFailed("engine reset");
    EXPECT_EQ(m_config.StoredValue("_ZIVClient_EngineFailure_Content"), std::string("engine reset"));
    // The failure time is the local time now, as a date-time text.
    std::optional<std::string> when = m_config.StoredValue("_ZIVClient_EngineFailure_Time");
    ASSERT_TRUE(when.has_value());
    Instant failed(TextToTime(ConstData(*when)));
    EXPECT_LE((Instant::Now() - failed).WholeSeconds(), 5);
    EXPECT_GE((Instant::Now() - failed).WholeSeconds(), 0);
}

TEST_F(OptionsManagerTest, TechSupportSite) {
    EXPECT_EQ(OptionsManager::GetTechSupportSite().Start(), OptionsManager::GetTechSupportSite().Start());
    URL site(OptionsManager::GetTechSupportSite());
    URLInfo info(site);
    ASSERT_TRUE(info.HasScheme());
    EXPECT_EQ(std::string(info.Scheme().Chars(), info.Scheme().Length()), "http");
    std::string text(site.TextWithFragment().Chars(), site.TextWithFragment().Length());
    EXPECT_EQ(text.substr(text.size() - std::string("/cgi-bin/quellgather/zivsupport").size()),
              "/cgi-bin/quellgather/zivsupport");
}

TEST_F(OptionsManagerTest, ComputerIdIsAnEventAndTheSingletonOutlivesExit) {
    std::string events = EnableEvents();
    Options().SetComputerId(4242);
    EXPECT_NE(testsupport::ReadWholeFile(events).find(": DebugMessage Computer ID (4242)\n"), std::string::npos);
    // Threads may still read the options while the process exits, so the
    // singleton is never destroyed: no destructor runs at exit.
    int status = testsupport::RunInChild([] {
        OptionsManager::The();
        std::exit(0);
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(testsupport::ReadWholeFile(events).find("(OptionsManager destructor)"), std::string::npos);
}

TEST_F(OptionsManagerTest, CredentialsNeverReachTheEventFile) {
    std::string events = EnableEvents();
    m_config.SetSetting("_ZIVClient_Comm_ProxyUser", "agent");
    m_config.SetSetting("_ZIVClient_Comm_ProxyPass", "hunter2");
    m_config.SetSetting("_ZIVClient_Comm_ProxyServer", "proxy.example");
    m_config.SetSetting("_ZIVClient_Comm_WakeOnLanForwardingSubnetPassword", "wolsecret");
    Write();
    OptionsManager& options = Options();
    options.RefreshRealtimeControls();
    EXPECT_TRUE(options.RefreshCommunicationControls());
    EXPECT_EQ(S(options.GetProxyPass()), "hunter2");
    EXPECT_EQ(S(options.GetWolForwardingPassword()), "wolsecret");
    options.SetComputerId(1);
    options.SetRelayControlServer("agent:hunter2@relay.example:52311");
    options.SetConfiguration(false, Stringy("agent:hunter2@relay.example:52311"));
    Stringy url;
    options.GetRegistrationUrl(url);
    std::string written = testsupport::ReadWholeFile(events);
    EXPECT_NE(written.find("relay.example"), std::string::npos);
    EXPECT_EQ(written.find("hunter2"), std::string::npos);
    EXPECT_EQ(written.find("wolsecret"), std::string::npos);
}

TEST_F(OptionsManagerTest, StackLimitIsOnlyKept) {
    Options().SetSavedProcessStackLimit(8388608);
    EXPECT_EQ(Options().GetSavedProcessStackLimit(), 8388608u);
}

}  // namespace
