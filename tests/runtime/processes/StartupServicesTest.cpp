#include <gtest/gtest.h>

#include <string>

#include "../TestConfigFile.h"
#include "support/FreshRun.h"
#include "support/TestSupport.h"
#include "runtime/processes/ProcessServices.h"
#include "runtime/storage/StoragePath.h"

namespace {

struct Row {
    const char* storageOption;  // null: not set
    const char* libOption;
    const char* storage;
    const char* lib;
};

// The options manager reads the two options once per process, so each row
// runs in a child process of its own, forked from a fresh copy of this
// program in which nothing has asked the manager yet.
TEST(StorageFolders, RootsFromTheGlobalOptions) {
    if (testsupport::RanInAFreshRun()) return;
    const Row rows[] = {
        {nullptr, nullptr, "/var/opt/ZIVClient", "/opt/ZIVClient/ZIVLib"},
        {nullptr, "/srv/lib", "/var/opt/ZIVClient", "/opt/ZIVClient/ZIVLib"},
        {"", "/srv/lib", "/var/opt/ZIVClient", "/opt/ZIVClient/ZIVLib"},
        {"/srv/agent", nullptr, "/srv/agent", "/opt/ZIVClient/ZIVLib"},
        {"/srv/agent", "/srv/lib", "/srv/agent", "/srv/lib"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.storageOption ? row.storageOption : "-") + " " +
                     (row.libOption ? row.libOption : "-"));
        int code = testsupport::RunInChild([&row]() -> int {
            testconfig::TestConfigFile config;
            if (row.storageOption) config.SetGlobalOption("StoragePath", row.storageOption);
            if (row.libOption) config.SetGlobalOption("LibPath", row.libOption);
            config.Write();
            StoragePath::Reset();
            PlatformStoragePathSetup();
            if (std::string(StoragePath::GetStorageLocation().FullPathName()) != row.storage) return 1;
            if (std::string(StoragePath::GetLibLocation().FullPathName()) != row.lib) return 2;
            return 0;
        });
        EXPECT_EQ(code, 0);
    }
}

TEST(StorageFolders, ServiceLoopHooksDoNothing) {
    FlushWorkingSet();
    EXPECT_EQ(AdjustStackLimit(0x100000), 0u);
}

}  // namespace
