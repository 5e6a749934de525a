// The upload manager's four client settings as the service loop applies
// them: the defaults, stored values (a 64-bit throttle, an empty parent
// URL), and a running manager that takes none of them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "agent/ServiceLoop.h"
#include "reporting/uploads/UploadManager.h"
#include "reporting/uploads/UploadTesting.h"
#include "runtime/TestConfigFile.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

class UploadSettings : public testing::Test {
protected:
    ClockOverride m_clock{uploadtesting::gClock};
    void Store(const char* name, const std::optional<std::string>& value) {
        if (value) config.SetSetting(std::string("_ZIVClient_UploadManager_") + name, *value);
    }

    testsupport::TempDir storageDir;
    testconfig::TestConfigFile config;
    testsupport::StoragePathOverride storage{storageDir.Path()};
};

TEST_F(UploadSettings, APausedManagerTakesTheStoredValuesOrTheDefaults) {
    struct Row {
        const char* what;
        std::optional<std::string> parentURL, chunkSize, throttle, cleanupHours;
        std::string expectedURL;
        uint32_t expectedChunk;
        uint64_t expectedThrottle;
        uint32_t expectedHours;
    };
    const Row rows[] = {
        {"nothing stored", {}, {}, {}, {}, "/cgi-bin/quellport/postfile.exe", 131072, 0, 72},
        {"every value stored", "http://up.example/post", "4096", "5000000000", "5", "http://up.example/post", 4096,
         5000000000ull, 5},
        {"an empty parent URL", "", "65536", "12", "1", "", 65536, 12, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        config.Clear();
        Store("ParentURL", row.parentURL);
        Store("ChunkSize", row.chunkSize);
        Store("ThrottleKBPS", row.throttle);
        Store("CleanupHours", row.cleanupHours);
        config.Write();
        UploadManager uploads(true, FileLocation(), uploadtesting::FastPacing());
        ApplyUploadManagerSettings(uploads);
        EXPECT_STREQ(uploads.ParentURL().CString(), row.expectedURL.c_str());
        EXPECT_EQ(uploads.ChunkSize(), row.expectedChunk);
        EXPECT_EQ(uploads.ThrottleKBPS(), row.expectedThrottle);
        EXPECT_EQ(uploads.CleanupHours(), row.expectedHours);
    }
}

TEST_F(UploadSettings, ARunningManagerTakesNone) {
    Store("ChunkSize", "4096");
    Store("CleanupHours", "5");
    config.Write();
    UploadManager uploads(true, FileLocation(), uploadtesting::FastPacing());
    ASSERT_TRUE(uploads.Resume(30));
    ApplyUploadManagerSettings(uploads);
    EXPECT_EQ(uploads.ChunkSize(), UploadManager::cDefaultChunkSize);
    EXPECT_EQ(uploads.CleanupHours(), UploadManager::cDefaultCleanupHours);
    ASSERT_TRUE(uploads.Pause(30));
    ApplyUploadManagerSettings(uploads);
    EXPECT_EQ(uploads.ChunkSize(), 4096u);
    EXPECT_EQ(uploads.CleanupHours(), 5u);
}

}  // namespace
