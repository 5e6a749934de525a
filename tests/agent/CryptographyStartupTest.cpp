// The FIPS decision at start-up: a setting that requires FIPS mode (which
// Debian's OpenSSL cannot give) stops the agent with reason 28; the default
// starts, and both write their decision lines into the client log, with a
// note when the build carries no masthead trust anchor. Each case
// runs in a child, since a stop request is never cleared.
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>

#include "agent/CryptographyStartup.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "runtime/TestConfigFile.h"
#include "runtime/control/ControlManager.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

// Everything the day logs of the storage tree hold.
std::string LogText(const std::string& storage) {
    const std::string logs = storage + "/__ZIVData/__Global/Logs";
    std::string text;
    DIR* directory = opendir(logs.c_str());
    if (!directory) return text;
    while (dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name.size() > 4 && name.substr(name.size() - 4) == ".log")
            text += testsupport::ReadWholeFile(logs + "/" + name);
    }
    closedir(directory);
    return text;
}

int StartWith(const char* setting, bool expectStarted, const char* line) {
    testsupport::TempDir dir;
    testconfig::TestConfigFile config;
    if (setting) config.SetSetting("_ZIVClient_Cryptography_FipsMode", setting);
    config.Write();
    testsupport::ActionMastheadPathOverride masthead(dir / "missing-masthead");
    testsupport::StoragePathOverride storage(dir.Path());
    testsupport::LogOverride log;
    const bool started = SetUpCryptographyAtStartup();
    if (started != expectStarted) return 1;
    const StopReason reason = ControlManager::The().GetStopReason();
    if (reason != (expectStarted ? 0u : 28u)) return 2;
    if (LogText(dir.Path()).find(line) == std::string::npos) return 3;
    return 0;
}

TEST(CryptographyStartup, ARequiredFipsModeThatCannotBeHadStopsTheAgent) {
    EXPECT_EQ(testsupport::RunInChild([] {
                  return StartWith("required", false, "Cryptographic module failed to initialize required FIPS mode:");
              }),
              0);
}

TEST(CryptographyStartup, TheDefaultStarts) {
    EXPECT_EQ(testsupport::RunInChild([] { return StartWith(nullptr, true, "FIPS mode disabled by default."); }), 0);
    EXPECT_EQ(testsupport::RunInChild([] { return StartWith("none", true, "Cryptographic module initialized"); }), 0);
    // This build carries no anchor: start-up says so.
    EXPECT_EQ(testsupport::RunInChild([] { return StartWith(nullptr, true, "No built-in masthead trust anchor"); }), 0);
}

}  // namespace
