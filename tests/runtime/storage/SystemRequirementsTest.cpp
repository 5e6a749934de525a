#include "runtime/storage/SystemRequirements.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <string>

#include "runtime/files/FileSystemCalls.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "runtime/storage/StoragePath.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

using testsupport::PathExists;
using testsupport::ReadWholeFile;
using testsupport::TempDir;

constexpr uid_t cNobody = 65534;

// A storage tree: the root, "__ZIVData", "__Global" and "Logs", each made
// here so that the test chooses who owns it.
class Requirements : public testing::Test {
protected:
    void SetUp() override {
        chmod(root.Path().c_str(), 0755);
        chmod(events.Path().c_str(), 0777);
        data = root / "__ZIVData";
        logs = data + "/__Global/Logs";
    }
    void MakeTree(uid_t owner) {
        for (const std::string& dir : {data, data + "/__Global", logs}) {
            mkdir(dir.c_str(), 0755);
            ASSERT_EQ(chown(dir.c_str(), owner, owner), 0);
        }
    }
    void MakeSite(const std::string& name, uid_t owner, bool readOnlyData) {
        std::string site = data + "/" + name;
        mkdir(site.c_str(), 0755);
        mkdir((site + "/__Local").c_str(), 0755);
        ASSERT_EQ(chown(site.c_str(), owner, owner), 0);
        ASSERT_EQ(chown((site + "/__Local").c_str(), owner, owner), 0);
        std::string file = site + "/__Local/SiteData";
        testsupport::WriteWholeFile(file, "site");
        if (readOnlyData) chmod(file.c_str(), 0444);
        ASSERT_EQ(chown(file.c_str(), owner, owner), 0);
    }
    // The test run by the unprivileged user: 1 passed, 0 failed.
    int AsNobody() {
        return testsupport::RunAsUnprivileged([]() -> int { return HasMinimumSystemRequirements() ? 1 : 0; });
    }
    std::string Events() { return ReadWholeFile(events / "events.txt"); }

    TempDir root;
    TempDir events;
    std::string data;
    std::string logs;
    testsupport::StoragePathOverride storage{root.Path()};
    testsupport::EMsgOverride eventMessages{1, events / "events.txt"};
};

TEST_F(Requirements, AFreshRootIsMadeAndPasses) {
    EXPECT_TRUE(HasMinimumSystemRequirements());
    EXPECT_TRUE(PathExists(logs)) << "the storage directories were made";
    EXPECT_FALSE(PathExists(LogDate(0).PathLocation().FullPathName())) << "the trial log file is gone again";
    EXPECT_EQ(Events(), "");
}

TEST_F(Requirements, AReadOnlyDataDirectoryFails) {
    MakeTree(0);
    EXPECT_EQ(AsNobody(), 0);
    std::string events = Events();
    EXPECT_NE(events.find(": Tavrel needs a minimal set of access privileges to operate.\n"), std::string::npos)
        << events;
}

TEST_F(Requirements, ATreeTheUserOwnsPasses) {
    MakeTree(cNobody);
    MakeSite("site", cNobody, false);
    EXPECT_EQ(AsNobody(), 1);
    EXPECT_EQ(Events(), "");
}

TEST_F(Requirements, AnUnreadableRootFails) {
    chmod(root.Path().c_str(), 0700);
    EXPECT_EQ(AsNobody(), 0);
}

TEST_F(Requirements, EverySiteDataFileMustBeWritable) {
    MakeTree(cNobody);
    MakeSite("good", cNobody, false);
    MakeSite("locked", 0, true);
    EXPECT_EQ(AsNobody(), 0);
}

TEST_F(Requirements, ReservedDirectoriesAndPlainFilesAreNoSites) {
    MakeTree(cNobody);
    MakeSite("__Reserved", 0, true);
    testsupport::WriteWholeFile(data + "/plain", "x");
    chown((data + "/plain").c_str(), 0, 0);
    chmod((data + "/plain").c_str(), 0444);
    EXPECT_EQ(AsNobody(), 1);
}

TEST(RequirementsFileTest, OneFileOfAKind) {
    TempDir dir;
    chmod(dir.Path().c_str(), 0755);
    std::string existing = dir / "existing";
    testsupport::WriteWholeFile(existing, "x");
    std::string readOnly = dir / "readonly";
    testsupport::WriteWholeFile(readOnly, "x");
    chmod(readOnly.c_str(), 0444);
    int code = testsupport::RunAsUnprivileged([&]() -> int {
        if (!PassesFileAccessTest(FileLocation(), AdviceFileTypes::Log())) return 1;
        if (PassesFileAccessTest(FileLocation(existing.c_str()), AdviceFileTypes::Log())) return 2;
        if (PassesFileAccessTest(FileLocation((dir / "new").c_str()), AdviceFileTypes::Site())) return 3;
        // A missing directory on the way is not a refusal.
        if (!PassesFileAccessTest(FileLocation((dir / "no/such").c_str()), AdviceFileTypes::Site())) return 4;
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(PassesFileAccessTest(FileLocation(existing.c_str()), AdviceFileTypes::Log()));
    EXPECT_TRUE(PassesFileAccessTest(FileLocation((dir / "new").c_str()), AdviceFileTypes::Site()));
    EXPECT_FALSE(PathExists(dir / "new")) << "made and deleted again";
}

// Only file trouble is judged: an allocation failure is no answer about
// access and passes on, from the one file and from the whole test.
TEST(RequirementsFileTest, AnAllocationFailurePassesOn) {
    TempDir dir;
    testsupport::StoragePathOverride storage{dir.Path()};
    FileSystemCallsOverride calls;
    calls.Calls().Stat = [](const char*, struct stat*) -> int { throw std::bad_alloc(); };
    EXPECT_THROW(PassesFileAccessTest(FileLocation((dir / "file").c_str()), AdviceFileTypes::Log()), std::bad_alloc);
    EXPECT_THROW(PassesAccessTest(), std::bad_alloc);
    EXPECT_THROW(StoragePath::Create(), std::bad_alloc);
}

}  // namespace
