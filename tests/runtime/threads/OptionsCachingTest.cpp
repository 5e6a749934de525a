// When the options manager reads what: once per process, once per refresh, or
// on every call. The configuration file is changed underneath between the
// reads. The manager is a process-wide singleton, so the whole story is one
// test, run in a fresh copy of this program, starting before its first use.
#include <gtest/gtest.h>

#include <string>

#include "../TestConfigFile.h"
#include "runtime/BootTimeTexts.h"
#include "runtime/threads/ClientCpuBudget.h"
#include "runtime/options/OptionsManager.h"
#include "support/FreshRun.h"

namespace {

using testconfig::TestConfigFile;

std::string S(const Stringy& s) { return std::string(s.CString(), s.GetLength()); }
using testoptions::BootTime;
using testoptions::PostponedBootTime;

void Fill(TestConfigFile& config, const std::string& suffix, const std::string& number, const std::string& yesNo) {
    config.Clear();
    config.SetGlobalOption("StoragePath", "/storage" + suffix);
    config.SetGlobalOption("LibPath", "/lib" + suffix);
    config.SetGlobalOption("CarbonCopyPath", "/copies" + suffix);
    config.SetGlobalOption("EncryptedCarbonCopyPath", "/encrypted" + suffix);
    config.SetGlobalOption("BootTime", "boot" + suffix);
    config.SetGlobalOption("ActionPostponedBootTime", "postponed" + suffix);
    config.SetGlobalOption("ServerName", "server" + suffix);
    config.SetGlobalOption("LastRelayVersion", "relay" + suffix);
    config.SetGlobalOption("LastRegistrationServerVersion", "registration" + suffix);
    config.SetGlobalOption("ComputerId", number);
    config.SetSetting("_ZIVClient_Resource_WorkIdle", number);
    config.SetSetting("_ZIVClient_Resource_SleepNormal", number);
    config.SetSetting("_ZIVClient_Resource_UseChangeWatcher", yesNo);
    config.SetSetting("_ZIVClient_Resource_EnableSideLineOptimization", yesNo);
    config.SetSetting("_ZIVClient_Download_RetryLimit", number);
    config.SetSetting("_ZIVClient_Comm_ListenEnable", yesNo);
    config.SetSetting("_ZIVClient_Comm_ProxyServer", "proxy" + suffix);
    config.SetSetting("_ZIVClient_Comm_ProxyPort", number);
    config.SetSetting("__PathToReportRelayCGI", "report" + suffix);
    config.SetSetting("__RelayServer1", "http://relay" + suffix + "/");
    config.Write();
}

TEST(OptionsCaching, EachValueIsReadWhenItsRuleSays) {
    if (testsupport::RanInAFreshRun()) return;
    TestConfigFile config;
    Fill(config, "1", "40", "0");

    // First use: the constructor reads the resource controls.
    OptionsManager& options = OptionsManager::The();
    EXPECT_EQ(options.GetWorkIdle(), 40u);
    EXPECT_EQ(options.GetSleepNormal(), 40u);
    EXPECT_FALSE(options.GetUseChangeWatcher());
    EXPECT_EQ(ClientCpuBudget::The().GetLowPriorityWork(), 40u);
    EXPECT_EQ(options.GetPriority(), 1);
    EXPECT_TRUE(options.RefreshCommunicationControls());
    EXPECT_EQ(S(options.GetProxyServer()), "proxy1");
    EXPECT_EQ(options.GetProxyPort(), 40);
    EXPECT_STREQ(options.StorageLocation().FullPathName(), "/storage1");
    EXPECT_STREQ(options.LibLocation().FullPathName(), "/lib1");
    EXPECT_FALSE(options.GetEnableSideLineOptimization());
    EXPECT_EQ(options.GetDownloadRetryLimit(), 40u);
    EXPECT_FALSE(options.ListenEnable());
    EXPECT_EQ(options.ComputerId(), 40u);
    EXPECT_STREQ(options.GetCarbonCopyLocation().FullPathName(), "/copies1");
    EXPECT_STREQ(options.GetEncryptedCarbonCopyPath().FullPathName(), "/encrypted1");
    EXPECT_EQ(BootTime(), "boot1");
    EXPECT_EQ(PostponedBootTime(), "postponed1");
    EXPECT_EQ(S(options.GetServerName()), "server1");
    EXPECT_EQ(S(options.GetRelayVersionString()), "relay1");
    EXPECT_EQ(S(options.GetRegistrationServerVersionString()), "registration1");
    EXPECT_EQ(S(options.PathToReportRelayCGI()), "report1");
    EXPECT_EQ(S(options.PrimaryDownloadRelayUrl()), "http://relay1/");

    // The file changes underneath (and is reloaded, as every refresh does).
    Fill(config, "2", "50", "1");

    // Read on every call: the new values at once.
    EXPECT_EQ(options.GetDownloadRetryLimit(), 50u);
    EXPECT_TRUE(options.ListenEnable());
    EXPECT_EQ(options.ComputerId(), 50u);
    EXPECT_STREQ(options.GetCarbonCopyLocation().FullPathName(), "/copies2");
    EXPECT_STREQ(options.GetEncryptedCarbonCopyPath().FullPathName(), "/encrypted2");
    EXPECT_EQ(BootTime(), "boot2");
    EXPECT_EQ(PostponedBootTime(), "postponed2");
    EXPECT_EQ(S(options.GetServerName()), "server2");
    EXPECT_EQ(S(options.GetRelayVersionString()), "relay2");
    EXPECT_EQ(S(options.GetRegistrationServerVersionString()), "registration2");
    EXPECT_EQ(S(options.PathToReportRelayCGI()), "report2");
    EXPECT_EQ(S(options.PrimaryDownloadRelayUrl()), "http://relay2/");

    // Cached per refresh: the old values until their refresh runs.
    EXPECT_EQ(options.GetWorkIdle(), 40u);
    EXPECT_EQ(options.GetSleepNormal(), 40u);
    EXPECT_FALSE(options.GetUseChangeWatcher());
    EXPECT_EQ(S(options.GetProxyServer()), "proxy1");
    EXPECT_EQ(options.GetProxyPort(), 40);
    options.RefreshRealtimeControls();
    EXPECT_EQ(options.GetWorkIdle(), 50u);
    EXPECT_EQ(options.GetSleepNormal(), 50u);
    EXPECT_TRUE(options.GetUseChangeWatcher());
    EXPECT_EQ(ClientCpuBudget::The().GetLowPriorityWork(), 50u);
    EXPECT_EQ(ClientCpuBudget::The().GetHighPrioritySleep(), 50u);
    EXPECT_EQ(S(options.GetProxyServer()), "proxy1");
    EXPECT_TRUE(options.RefreshCommunicationControls());
    EXPECT_EQ(S(options.GetProxyServer()), "proxy2");
    EXPECT_EQ(options.GetProxyPort(), 50);

    // Once per process: never again, whatever the refreshes read.
    EXPECT_STREQ(options.StorageLocation().FullPathName(), "/storage1");
    EXPECT_STREQ(options.LibLocation().FullPathName(), "/lib1");
    EXPECT_FALSE(options.GetEnableSideLineOptimization());
    ConstData support = OptionsManager::GetTechSupportSite();
    EXPECT_EQ(support.Start(), OptionsManager::GetTechSupportSite().Start());

    // Absent options give their defaults, read on every call.
    config.Clear();
    config.Write();
    EXPECT_EQ(options.GetCarbonCopyLocation().FullPathName(), std::string());
    EXPECT_EQ(BootTime(), "<absent>");
    EXPECT_EQ(options.ComputerId(), 0u);
    EXPECT_STREQ(options.StorageLocation().FullPathName(), "/storage1");
}

}  // namespace
