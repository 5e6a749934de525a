#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <regex>
#include <string>

#include "runtime/files/FileErrors.h"
#include "runtime/storage/FileRemover.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/storage/StoragePath.h"
#include "runtime/storage/TemporaryFileLocation.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

using testsupport::PathExists;
using testsupport::TempDir;

namespace {

class TemporaryLocationsTest : public ::testing::Test {
protected:
    TempDir m_dir;
    testsupport::StoragePathOverride m_storage{m_dir.Path()};
    std::string m_data = m_dir / "__ZIVData";
};

std::string Path(const FileLocation& location) { return location.FullPathName(); }

// The counter at the end of a made name.
uint32_t TrailingNumber(const std::string& name) {
    size_t digits = name.find_last_not_of("0123456789") + 1;
    return static_cast<uint32_t>(std::stoul(name.substr(digits)));
}

TEST_F(TemporaryLocationsTest, NamesInTheTemporaryDirectoryCountUp) {
    FileLocation first;
    ASSERT_TRUE(MakeTemporaryFileLocation(first, nullptr));
    FileLocation second;
    ASSERT_TRUE(MakeTemporaryFileLocation(second, "_report"));
    FileLocation third = LocationForTemporaryFile();

    EXPECT_TRUE(std::regex_match(Path(first), std::regex(m_data + "/__b_big[0-9]+")));
    EXPECT_TRUE(std::regex_match(Path(second), std::regex(m_data + "/__b_report[0-9]+")));
    EXPECT_TRUE(std::regex_match(Path(third), std::regex(m_data + "/__b_big[0-9]+")));
    EXPECT_EQ(TrailingNumber(Path(second)), TrailingNumber(Path(first)) + 1);
    EXPECT_EQ(TrailingNumber(Path(third)), TrailingNumber(Path(second)) + 1);
    EXPECT_FALSE(PathExists(Path(first)));
    EXPECT_EQ(Path(GetTempDirectory()), m_data);
}

TEST_F(TemporaryLocationsTest, WhateverIsAtTheNextNameIsCleared) {
    FileLocation probe;
    MakeTemporaryFileLocation(probe, "_x");
    const std::string next = m_data + "/__b_x" + std::to_string(TrailingNumber(Path(probe)) + 1);
    testsupport::WriteWholeFile(next, "old");
    FileLocation made;
    MakeTemporaryFileLocation(made, "_x");
    EXPECT_EQ(Path(made), next);
    EXPECT_FALSE(PathExists(next));

    // A directory with entries cannot be cleared: the failure is reported.
    const std::string blocked = m_data + "/__b_x" + std::to_string(TrailingNumber(next) + 1);
    ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0);
    testsupport::WriteWholeFile(blocked + "/keep", "x");
    EXPECT_THROW(MakeTemporaryFileLocation(made, "_x"), FileIOError);
    EXPECT_TRUE(PathExists(blocked + "/keep"));
}

TEST_F(TemporaryLocationsTest, ClientDataNamesAreReservedAndRemovedByTheirGuard) {
    std::string made;
    {
        FileLocation scratch;
        TemporaryClientDataFileLocation(scratch, "report");
        made = Path(scratch);
        EXPECT_TRUE(std::regex_match(made, std::regex(m_data + "/__report[0-9]+")));
        EXPECT_TRUE(StoragePath::IsReservedFileLocation(scratch));
        FileRemover remover(scratch);
        testsupport::WriteWholeFile(made, "contents");
        EXPECT_TRUE(PathExists(made));
    }
    EXPECT_FALSE(PathExists(made));

    FileLocation next;
    TemporaryClientDataFileLocation(next, nullptr);
    EXPECT_EQ(Path(next), m_data + "/__" + std::to_string(TrailingNumber(made) + 1));
}

TEST_F(TemporaryLocationsTest, AFileRemoverNeverThrows) {
    const std::string dir = m_dir / "full";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    testsupport::WriteWholeFile(dir + "/x", "x");
    { FileRemover remover(FileLocation(dir.c_str())); }  // a directory with entries stays
    EXPECT_TRUE(PathExists(dir + "/x"));
    { FileRemover remover(FileLocation((m_dir / "missing").c_str())); }
    const std::string empty = m_dir / "empty";
    ASSERT_EQ(mkdir(empty.c_str(), 0700), 0);
    { FileRemover remover(FileLocation(empty.c_str())); }
    EXPECT_FALSE(PathExists(empty));
}

TEST_F(TemporaryLocationsTest, CopiesShareOneFileUntilTheLastGoes) {
    std::string path;
    {
        TemporaryFileLocation first;
        path = Path(first.Location());
        EXPECT_TRUE(std::regex_match(path, std::regex(m_data + "/tmp[A-Z]{8}")));
        EXPECT_EQ(testsupport::ReadWholeFile(path), "");
        {
            TemporaryFileLocation second(first);
            EXPECT_EQ(Path(second.Location()), path);
            EXPECT_EQ(second.HolderCount(), 2u);
        }
        EXPECT_TRUE(PathExists(path));
        EXPECT_TRUE(first.IsLastHolder());
    }
    EXPECT_FALSE(PathExists(path));
}

TEST_F(TemporaryLocationsTest, TheSecondCopyOutlivesTheFirst) {
    auto* first = new TemporaryFileLocation(FileLocation(m_dir.Path().c_str()));
    const std::string path = Path(first->Location());
    TemporaryFileLocation second(*first);
    delete first;
    EXPECT_TRUE(PathExists(path));
    EXPECT_TRUE(second.IsLastHolder());
}

TEST_F(TemporaryLocationsTest, AssignmentLetsGoOfTheOldFile) {
    TemporaryFileLocation a;
    TemporaryFileLocation b;
    const std::string oldA = Path(a.Location());
    const std::string fileB = Path(b.Location());
    ASSERT_NE(oldA, fileB);

    a = b;
    EXPECT_FALSE(PathExists(oldA));  // a was its last holder
    EXPECT_EQ(Path(a.Location()), fileB);
    EXPECT_EQ(b.HolderCount(), 2u);

    a = a;  // NOLINT: self-assignment keeps the file
    b = a;  // already shared: nothing changes
    EXPECT_TRUE(PathExists(fileB));
    EXPECT_EQ(b.HolderCount(), 2u);

    // An old file that others still hold stays.
    TemporaryFileLocation c(a);
    TemporaryFileLocation d;
    const std::string fileD = Path(d.Location());
    a = d;
    EXPECT_TRUE(PathExists(fileB));
    EXPECT_EQ(b.HolderCount(), 2u);
    EXPECT_EQ(d.HolderCount(), 2u);
    EXPECT_EQ(Path(a.Location()), fileD);
}

TEST_F(TemporaryLocationsTest, DeleteRemovesTheFileAndSwallowsFailures) {
    TemporaryFileLocation file;
    const std::string path = Path(file.Location());
    file.Delete();
    EXPECT_FALSE(PathExists(path));
    file.Delete();
}

// A name that another process takes between the look and the creation.
TEST_F(TemporaryLocationsTest, ANameTakenMeanwhileIsReplacedByAnother) {
    FileSystemCallsOverride override;
    static int collisions;
    collisions = 2;
    override.Calls().Open = [](const char* path, int flags, mode_t mode) -> int {
        if ((flags & O_EXCL) && collisions-- > 0) {
            errno = EEXIST;
            return -1;
        }
        return FileSystemCalls::Real().Open(path, flags, mode);
    };
    TemporaryFileLocation file(FileLocation(m_dir.Path().c_str()));
    EXPECT_EQ(collisions, -1);
    EXPECT_TRUE(PathExists(Path(file.Location())));
}

TEST_F(TemporaryLocationsTest, ADirectoryThatIsMissingFailsTheCreation) {
    EXPECT_THROW(TemporaryFileLocation(FileLocation((m_dir / "missing").c_str())), FileNotFoundError);
}

TEST_F(TemporaryLocationsTest, NoStorageRootNoNames) {
    StoragePath::Reset();
    FileLocation out;
    EXPECT_THROW(MakeTemporaryFileLocation(out, nullptr), UnsetStorageLocation);
    EXPECT_THROW(TemporaryClientDataFileLocation(out, "x"), UnsetStorageLocation);
}

}  // namespace
