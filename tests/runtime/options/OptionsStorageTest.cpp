// The options manager's files in the storage tree: the full-report marker,
// the revocation store's location and the action-site masthead copy. One
// storage root for the whole program (held locations are computed once).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "../TestConfigFile.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/options/PlatformSettings.h"
#include "runtime/storage/StoragePath.h"
#include "support/RuntimeStateOverrides.h"

namespace {

using testconfig::TestConfigFile;

class OptionsStorageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_storage = new testsupport::TempDir;
        s_storagePath = new testsupport::StoragePathOverride(s_storage->Path());
    }
    static void TearDownTestSuite() {
        delete s_storagePath;
        s_storagePath = nullptr;
        delete s_storage;
        s_storage = nullptr;
    }
    static std::string Marker() { return *s_storage / "__ZIVData/__Global/__fullReportNeeded"; }
    static OptionsManager& Options() { return OptionsManager::The(); }

    static testsupport::TempDir* s_storage;
    static testsupport::StoragePathOverride* s_storagePath;
    TestConfigFile m_config;
};

testsupport::TempDir* OptionsStorageTest::s_storage = nullptr;
testsupport::StoragePathOverride* OptionsStorageTest::s_storagePath = nullptr;

TEST_F(OptionsStorageTest, FullReportMarker) {
    OptionsManager& options = Options();
    EXPECT_FALSE(options.GetFullReportNeeded());
    options.SetFullReportNeeded(true);
    EXPECT_TRUE(testsupport::PathExists(Marker()));
    EXPECT_EQ(testsupport::ReadWholeFile(Marker()), "");
    EXPECT_TRUE(options.GetFullReportNeeded());
    // Setting it again empties nothing and fails nothing.
    testsupport::WriteWholeFile(Marker(), "x");
    options.SetFullReportNeeded(true);
    EXPECT_EQ(testsupport::ReadWholeFile(Marker()), "");
    options.SetFullReportNeeded(false);
    EXPECT_FALSE(testsupport::PathExists(Marker()));
    EXPECT_FALSE(options.GetFullReportNeeded());
    options.SetFullReportNeeded(false);
}

TEST_F(OptionsStorageTest, FullReportsDisabledIgnoreTheMarker) {
    OptionsManager& options = Options();
    options.SetFullReportNeeded(true);
    m_config.SetSetting("_ZIVClient_Report_FullReportEnable", "0");
    m_config.Write();
    EXPECT_FALSE(options.GetFullReportNeeded());
    // Neither made nor removed while disabled.
    options.SetFullReportNeeded(false);
    EXPECT_TRUE(testsupport::PathExists(Marker()));
    m_config.Clear();
    m_config.Write();
    options.SetFullReportNeeded(false);
    EXPECT_FALSE(testsupport::PathExists(Marker()));
    m_config.SetSetting("_ZIVClient_Report_FullReportEnable", "0");
    m_config.Write();
    options.SetFullReportNeeded(true);
    EXPECT_FALSE(testsupport::PathExists(Marker()));
}

TEST_F(OptionsStorageTest, RevocationStoreLocation) {
    EXPECT_EQ(std::string(Options().GetRevocationLocation().FullPathName()),
              *s_storage / "__ZIVData/__Global/__revocations");
}

TEST_F(OptionsStorageTest, ActionMastheadCopy) {
    testsupport::TempDir files;
    std::string target = files / "actionsite.afxm";
    auto mastheadPath = std::make_unique<testsupport::ActionMastheadPathOverride>(target);
    OptionsManager& options = Options();

    std::string empty = files / "empty";
    testsupport::WriteWholeFile(empty, "");
    EXPECT_FALSE(options.SetActionMasthead(FileLocation(empty.c_str())));
    EXPECT_FALSE(testsupport::PathExists(target));

    EXPECT_FALSE(options.SetActionMasthead(FileLocation((files / "missing").c_str())));

    std::string masthead = files / "new";
    testsupport::WriteWholeFile(masthead, "MIME-Version: 1.0\r\n\r\nbody");
    EXPECT_TRUE(options.SetActionMasthead(FileLocation(masthead.c_str())));
    EXPECT_EQ(testsupport::ReadWholeFile(target), "MIME-Version: 1.0\r\n\r\nbody");

    // A copy that cannot be made is false, never an exception.
    mastheadPath.reset();
    testsupport::ActionMastheadPathOverride unwritable(files / "no/such/dir/masthead");
    EXPECT_FALSE(options.SetActionMasthead(FileLocation(masthead.c_str())));
}

}  // namespace
