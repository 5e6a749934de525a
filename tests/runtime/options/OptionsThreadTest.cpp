// The options manager's getters called from several threads at once, as the
// HTTP and worker threads do while the main thread selects relays: every
// call hands its caller a whole value of its own, never a text another
// thread's call is replacing underneath. The manager is a process-wide
// singleton, so the first calls of the read-once getters race here too.
#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "../TestConfigFile.h"
#include "formats/url/URL.h"
#include "runtime/options/OptionsManager.h"

namespace {

using testconfig::TestConfigFile;

std::string S(const Stringy& s) { return std::string(s.CString(), s.GetLength()); }
std::string S(const FileLocation& location) { return location.FullPathName(); }
std::string S(ConstData data) { return std::string(data.Chars(), data.Length()); }

// Each getter's reference is held across a second call of the same getter,
// as a caller building a URL from it would.
template <typename Get>
std::function<std::string()> HeldAcrossAnotherCall(Get get) {
    return [get] {
        const auto& first = get();
        std::string copy = S(first);
        const auto& second = get();
        if (S(second) != copy) return std::string("<changed>");
        return S(first);
    };
}

TEST(OptionsThreads, EveryCallerGetsAWholeValueOfItsOwn) {
    // Long enough that no text fits in a small inline buffer.
    const std::string tail(100, 'x');
    TestConfigFile config;
    config.SetGlobalOption("StoragePath", "/storage/" + tail);
    config.SetGlobalOption("LibPath", "/lib/" + tail);
    config.SetGlobalOption("CarbonCopyPath", "/copies/" + tail);
    config.SetGlobalOption("EncryptedCarbonCopyPath", "/encrypted/" + tail);
    config.SetGlobalOption("ServerName", "server " + tail);
    config.SetGlobalOption("BootTime", "boot " + tail);
    config.SetGlobalOption("ActionPostponedBootTime", "postponed " + tail);
    config.SetGlobalOption("LastRelayVersion", "relay " + tail);
    config.SetGlobalOption("LastRegistrationServerVersion", "registration " + tail);
    config.SetSetting("__PathToGatherRelayCGI", "gather/" + tail);
    config.SetSetting("__PathToRegistrationRelayCGI", "register/" + tail);
    config.SetSetting("__PathToReportRelayCGI", "report/" + tail);
    config.SetSetting("__PathToDownloadRelayUrl", "downloads/" + tail);
    config.SetSetting("__RelayServer1", "http://primary/" + tail);
    config.SetSetting("__RelayServer2", "http://secondary/" + tail);
    config.SetSetting("_ZIVClient_RelaySelect_FailoverRelay", "http://failover/" + tail);
    config.SetSetting("_ZIVClient_RelaySelect_TertiaryRelayList", "manual;" + tail);
    config.Write();
    OptionsManager& options = OptionsManager::The();

    struct Getter {
        const char* name;
        std::function<std::string()> get;
        std::string expected;
    };
    const std::vector<Getter> getters = {
        {"StorageLocation", HeldAcrossAnotherCall([&]() -> decltype(auto) { return options.StorageLocation(); }),
         "/storage/" + tail},
        {"LibLocation", HeldAcrossAnotherCall([&]() -> decltype(auto) { return options.LibLocation(); }), "/lib/" + tail},
        {"GetTechSupportSite", [&] { return S(URL(options.GetTechSupportSite()).TextWithFragment()); },
         "http://support.tavrel.invalid/cgi-bin/quellgather/zivsupport"},
        {"GetCarbonCopyLocation", HeldAcrossAnotherCall([&]() -> decltype(auto) { return options.GetCarbonCopyLocation(); }),
         "/copies/" + tail},
        {"GetEncryptedCarbonCopyPath",
         HeldAcrossAnotherCall([&]() -> decltype(auto) { return options.GetEncryptedCarbonCopyPath(); }),
         "/encrypted/" + tail},
        {"GetBootTime", [&] {
             Stringy text;
             return options.GetBootTime(text) ? S(text) : "<absent>";
         },
         "boot " + tail},
        {"GetActionPostponedBootTime", [&] {
             Stringy text;
             return options.GetActionPostponedBootTime(text) ? S(text) : "<absent>";
         },
         "postponed " + tail},
        {"GetServerName", HeldAcrossAnotherCall([&]() -> decltype(auto) { return options.GetServerName(); }),
         "server " + tail},
        {"GetRelayVersionString", HeldAcrossAnotherCall([&]() -> decltype(auto) { return options.GetRelayVersionString(); }),
         "relay " + tail},
        {"GetRegistrationServerVersionString",
         HeldAcrossAnotherCall([&]() -> decltype(auto) { return options.GetRegistrationServerVersionString(); }),
         "registration " + tail},
        {"PathToGatherRelayCGI", HeldAcrossAnotherCall([&]() -> decltype(auto) { return options.PathToGatherRelayCGI(); }),
         "gather/" + tail},
        {"PathToRegistrationRelayCGI",
         HeldAcrossAnotherCall([&]() -> decltype(auto) { return options.PathToRegistrationRelayCGI(); }),
         "register/" + tail},
        {"PathToReportRelayCGI", HeldAcrossAnotherCall([&]() -> decltype(auto) { return options.PathToReportRelayCGI(); }),
         "report/" + tail},
        {"PathToDownloadRelayUrl",
         HeldAcrossAnotherCall([&]() -> decltype(auto) { return options.PathToDownloadRelayUrl(); }),
         "downloads/" + tail},
        {"PrimaryDownloadRelayUrl",
         HeldAcrossAnotherCall([&]() -> decltype(auto) { return options.PrimaryDownloadRelayUrl(); }),
         "http://primary/" + tail},
        {"SecondaryDownloadRelayUrl",
         HeldAcrossAnotherCall([&]() -> decltype(auto) { return options.SecondaryDownloadRelayUrl(); }),
         "http://secondary/" + tail},
        {"FailoverRelayUrl", HeldAcrossAnotherCall([&]() -> decltype(auto) { return options.FailoverRelayUrl(); }),
         "http://failover/" + tail},
        {"ManualRelayList", HeldAcrossAnotherCall([&]() -> decltype(auto) { return options.ManualRelayList(); }),
         "manual;" + tail},
    };

    constexpr int cThreads = 4;
    constexpr int cRounds = 40;
    std::latch start(cThreads);
    std::vector<std::vector<std::string>> wrong(cThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < cThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int round = 0; round < cRounds; ++round) {
                for (const Getter& getter : getters) {
                    if (getter.get() != getter.expected) wrong[t].push_back(getter.name);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < cThreads; ++t) EXPECT_EQ(wrong[t], std::vector<std::string>()) << "thread " << t;
}

}  // namespace
