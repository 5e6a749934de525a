// The download manager's answers from the job directory's markers, the
// small-job test, the order in which finished jobs are reported, moving
// files and cancelling jobs that do not run. Jobs here find their files
// already present, so they end without a transfer.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "DownloadJobFixtures.h"
#include "actions/downloads/DownloadManager.h"
#include "support/TestSupport.h"

namespace {

using namespace downloadtest;
using testsupport::PathExists;
using testsupport::ReadWholeFile;
using testsupport::RunCommand;
using testsupport::WriteWholeFile;

// Lets a test see whether the job of an id has ended before reaping it.
class ProbedManager : public DownloadManager {
public:
    bool Finished(uint64_t id) const {
        JobThread* job = FindJob(id);
        return job && job->GetFinished();
    }
    void WaitUntilFinished(uint64_t id) const {
        while (!Finished(id)) std::this_thread::yield();
    }
};

class DownloadManagerTest : public ::testing::Test {
protected:
    DownloadManagerTest() { m_manager.SetStoragePath(FileLocation(m_storage.Path().c_str())); }
    DownloadManager::Status Status(uint64_t id, const char* group = "") {
        uint32_t interval = 777;
        return m_manager.DownloadStatus(id, group, interval, false);
    }
    // A job directory holding the named files with their contents.
    void Directory(const std::string& path, std::initializer_list<std::pair<const char*, std::string>> files) {
        RunCommand("mkdir -p '" + m_storage / path + "'");
        for (const auto& [name, content] : files) WriteWholeFile(m_storage / path + "/" + name, content);
    }

    JobSettingsGuard m_settings;
    ClockOverride m_clock{JobClock()};
    StorageFolder m_storage;
    ProbedManager m_manager;
};

TEST(DownloadManagerUnconfiguredTest, EveryAnswerIsAConfigurationError) {
    DownloadManager manager;
    uint32_t interval = 5;
    EXPECT_EQ(DownloadManager::ConfigurationError, manager.DownloadStatus(1, "", interval, false));
    EXPECT_EQ(DownloadManager::ConfigurationError,
              manager.ProcessJobRequest(1, "", DownloadList(), DownloadConfiguration(), true));
    EXPECT_EQ(5u, interval);
    uint64_t finished = 9;
    manager.DoWork(finished, "");
    EXPECT_EQ(0u, finished);

    testsupport::TempDir dir;
    WriteWholeFile(dir / "file", "x");
    manager.SetStoragePath(FileLocation((dir / "file/below").c_str()));
    EXPECT_TRUE(manager.IsUnconfigured());
    manager.SetStoragePath(FileLocation((dir / "a/b/c").c_str()));
    EXPECT_FALSE(manager.IsUnconfigured());
    EXPECT_TRUE(PathExists(dir / "a/b/c"));
}

TEST_F(DownloadManagerTest, MarkersGiveTheAnswer) {
    SetClockMinute(103);
    unsigned char due[12], waiting[12];
    JobRetryState::Encode(16, 3, 99, due);
    JobRetryState::Encode(16, 3, 100, waiting);
    struct Case {
        const char* directory;
        std::initializer_list<std::pair<const char*, std::string>> files;
        DownloadManager::Status status;
    } cases[] = {
        {"1", {{"0", "A"}}, DownloadManager::JobReady},
        {"2", {{"0", "AA"}}, DownloadManager::JobStartable},
        {"3", {{"0", ""}}, DownloadManager::JobStartable},
        {"4", {{"failed", "Http_err_PROTOCOL"}}, DownloadManager::JobFailed},
        {"5", {{"0", "A"}, {"failed", "x"}}, DownloadManager::JobReady},
        {"6", {{"retry", std::string(reinterpret_cast<char*>(waiting), 12)}}, DownloadManager::JobWaitingForRetry},
        {"7", {{"retry", std::string(reinterpret_cast<char*>(due), 12)}}, DownloadManager::JobStartable},
        {"8", {{"retry", "short"}}, DownloadManager::JobStartable},
        {"g/9", {{"0", "A"}}, DownloadManager::JobReady},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory);
        Directory(c.directory, c.files);
        const std::string path = c.directory;
        const bool grouped = path.find('/') != std::string::npos;
        const uint64_t id = std::stoull(grouped ? path.substr(path.find('/') + 1) : path);
        EXPECT_EQ(c.status, Status(id, grouped ? "g" : ""));
    }
    // The waiting job is due with the flag, and the wait in force is written
    // only while it waits: count 3, 1 minute doubled twice.
    uint32_t interval = 0;
    EXPECT_EQ(DownloadManager::JobWaitingForRetry, m_manager.DownloadStatus(6, "", interval, false));
    EXPECT_EQ(4u, interval);
    interval = 0;
    EXPECT_EQ(DownloadManager::JobStartable, m_manager.DownloadStatus(6, "", interval, true));
    EXPECT_EQ(0u, interval);
    EXPECT_EQ(DownloadManager::JobFailed, Status(0));
    EXPECT_EQ(DownloadManager::JobReady, Status(9, "g"));
    EXPECT_EQ(DownloadManager::JobStartable, Status(9));
}

TEST(DownloadManagerSmallJobTest, OnlyOneRequiredFileBelowTheThresholdIsSmall) {
    DownloadList two;
    two.Add(ConstData("http://h/a"), ConstData("size:10"), ConstData(""), ConstData(""), true);
    two.Add(ConstData("http://h/b"), ConstData("size:10"), ConstData(""), ConstData(""), true);
    EXPECT_FALSE(two.SingleDownloadLessThan(DownloadManager::GetThinPipeThreshHold()));
    EXPECT_TRUE(OneFile("http://h/a", 100000).SingleDownloadLessThan(DownloadManager::GetThinPipeThreshHold()));
    EXPECT_FALSE(OneFile("http://h/a", 500000).SingleDownloadLessThan(DownloadManager::GetThinPipeThreshHold()));
}

TEST_F(DownloadManagerTest, FinishedJobsAreReportedOldestFirst) {
    // Both jobs find their files in place; the first is not small and takes
    // the regular slot, the second is small and takes the extra one.
    DownloadList big = OneFile("http://127.0.0.1:1/a", 10);
    big.Add(ConstData("http://127.0.0.1:1/b"), ConstData("size:10"), ConstData(""), ConstData(""), true);
    Directory("21", {{"1", "0123456789"}, {"2", "0123456789"}});
    Directory("22", {{"1", "0123456789"}});
    ASSERT_EQ(DownloadManager::JobInProgress,
              m_manager.ProcessJobRequest(21, "", big, DownloadConfiguration(), true));
    ASSERT_FALSE(m_manager.JobOpen());
    ASSERT_EQ(DownloadManager::JobInProgress,
              m_manager.ProcessJobRequest(22, "", OneFile("http://127.0.0.1:1/a", 10), DownloadConfiguration(), true));
    EXPECT_EQ(DownloadManager::Busy, Status(23));
    m_manager.WaitUntilFinished(22);
    m_manager.WaitUntilFinished(21);
    EXPECT_EQ(DownloadManager::JobInProgress, Status(21));
    uint64_t finished = 0;
    m_manager.DoWork(finished, "");
    EXPECT_EQ(21u, finished);
    m_manager.DoWork(finished, "");
    EXPECT_EQ(22u, finished);
    m_manager.DoWork(finished, "");
    EXPECT_EQ(0u, finished);
    EXPECT_EQ(DownloadManager::JobReady, Status(21));
    EXPECT_EQ(DownloadManager::JobReady, Status(22));
    EXPECT_TRUE(m_manager.JobOpen());
}

TEST_F(DownloadManagerTest, MoveFilesTakesTheRequiredFilesUnderTheirNames) {
    DownloadList list = OneFile("http://h/dir/tool.bin", 3);
    list.Add(ConstData("http://h/skipped"), ConstData("size:3"), ConstData(""), ConstData(""), false);
    list.Add(ConstData("http://h/x"), ConstData("size:3"), ConstData(""), ConstData("renamed.txt"), true);
    Directory("g/30", {{"1", "one"}, {"3", "three"}, {"0", "A"}});
    testsupport::TempDir site;
    WriteWholeFile(site / "renamed.txt", "old");
    EXPECT_TRUE(m_manager.MoveFiles(30, "g", FileLocation((site / "dl").c_str()), list));
    EXPECT_EQ("one", ReadWholeFile(site / "dl/tool.bin"));
    EXPECT_EQ("three", ReadWholeFile(site / "dl/renamed.txt"));
    EXPECT_FALSE(PathExists(m_storage / "g/30"));

    Directory("31", {{"0", "A"}});  // file 1 is missing
    EXPECT_FALSE(m_manager.MoveFiles(31, "", FileLocation((site / "dl2").c_str()), list));
    EXPECT_FALSE(PathExists(m_storage / "31"));
}

TEST_F(DownloadManagerTest, CancelOfAJobThatDoesNotRunDeletesItsDirectory) {
    Directory("g/40", {{"1_tmp", "part"}, {"retry", "x"}});
    m_manager.Cancel(40, "g");
    EXPECT_FALSE(PathExists(m_storage / "g/40"));
    EXPECT_NO_THROW(m_manager.Cancel(41, "g"));
    EXPECT_NO_THROW(m_manager.Cancel(41, ""));
    EXPECT_TRUE(PathExists(m_storage.Path()));
}

TEST_F(DownloadManagerTest, ResetWithoutJobsEmptiesTheStorageFolder) {
    Directory("g/50", {{"0", "A"}});
    Directory("h", {{"loose", "x"}});
    WriteWholeFile(m_storage / "stray", "x");
    m_manager.Reset();
    EXPECT_EQ("", RunCommand("ls -A '" + m_storage.Path() + "'").output);
}

}  // namespace
