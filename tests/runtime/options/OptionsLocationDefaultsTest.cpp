// The storage and library locations of the options manager when the global
// options "StoragePath" and "LibPath" are absent: the platform's defaults,
// read once for the life of the process. The locations are cached on first
// use, so the case runs in a fresh copy of this program and asks for them
// before anything else does.
#include <gtest/gtest.h>

#include "../TestConfigFile.h"
#include "runtime/options/OptionsManager.h"
#include "support/FreshRun.h"

namespace {

using testconfig::TestConfigFile;

TEST(OptionsLocationDefaults, AbsentOptionsGiveThePlatformDefaultsOnce) {
    if (testsupport::RanInAFreshRun()) return;
    TestConfigFile config;
    OptionsManager& options = OptionsManager::The();
    EXPECT_STREQ(options.StorageLocation().FullPathName(), "/var/opt/ZIVClient");
    EXPECT_STREQ(options.LibLocation().FullPathName(), "/opt/ZIVClient/ZIVLib");

    // Options written later do not move the running process.
    config.SetGlobalOption("StoragePath", "/elsewhere/storage");
    config.SetGlobalOption("LibPath", "/elsewhere/lib");
    config.Write();
    EXPECT_STREQ(options.StorageLocation().FullPathName(), "/var/opt/ZIVClient");
    EXPECT_STREQ(options.LibLocation().FullPathName(), "/opt/ZIVClient/ZIVLib");
}

}  // namespace
