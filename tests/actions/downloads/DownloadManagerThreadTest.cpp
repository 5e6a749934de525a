// The download manager with jobs that really run on their threads: the
// trickle server keeps a transfer busy (one byte per 20 ms) until the main
// thread cancels, pauses or resets. Run under ThreadSanitizer too: the main
// thread and the jobs share only the finished flags, the handlers' stop
// flags, the job directories and the locked settings.
#include <gtest/gtest.h>
#include <signal.h>

#include <set>
#include <string>
#include <thread>

#include "DownloadJobFixtures.h"
#include "actions/downloads/DownloadManager.h"
#include "runtime/ClientConfigurationFixture.h"
#include "support/TestSupport.h"

namespace {

using namespace downloadtest;
using testsupport::PathExists;
using testsupport::RunCommand;
using testsupport::WriteWholeFile;

class ThreadedManager : public DownloadManager {
public:
    // Reaps until every id was reported.
    void WaitAndReap(std::set<uint64_t> ids) {
        while (!ids.empty()) {
            uint64_t finished = 0;
            DoWork(finished, "");
            if (finished == 0) std::this_thread::yield();
            ids.erase(finished);
        }
    }
};

class DownloadManagerThreadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN); }
    DownloadManagerThreadTest() {
        JobThread::SetDownloadInactivityTimeout(20);
        m_manager.SetStoragePath(FileLocation(m_storage.Path().c_str()));
    }
    DownloadManager::Status Submit(uint64_t id, uint64_t size, const char* group = "", bool record = true) {
        return m_manager.ProcessJobRequest(id, group, OneFile(m_trickle.URL(size), size), DownloadConfiguration(),
                                           record);
    }
    DownloadManager::Status Status(uint64_t id, const char* group = "") {
        uint32_t interval = 0;
        return m_manager.DownloadStatus(id, group, interval, false);
    }
    // Waits until the running job has received its first bytes.
    void WaitForPartialFile(const std::string& directory) {
        while (!PathExists(m_storage / directory + "/1_tmp")) std::this_thread::yield();
    }

    testsupport::TempDir m_scratch;
    // No debug file: an empty client configuration.
    testconfig::ClientFileOverride m_clientFile{m_scratch / "client.config", testconfig::ClientFileOverride::Content::cEmpty};
    JobSettingsGuard m_settings;
    ClockOverride m_clock{JobClock()};
    StorageFolder m_storage;
    TrickleServer m_trickle;
    ThreadedManager m_manager;
};

TEST_F(DownloadManagerThreadTest, ASmallJobTakesTheExtraSlotAndAThirdIsBusy) {
    ASSERT_EQ(DownloadManager::JobInProgress, Submit(1, 2000000));
    EXPECT_FALSE(m_manager.JobOpen());
    EXPECT_EQ(DownloadManager::JobStartable, Status(2));
    ASSERT_EQ(DownloadManager::JobInProgress, Submit(2, 100000));
    EXPECT_EQ(DownloadManager::Busy, Submit(3, 100000));
    EXPECT_EQ(DownloadManager::Busy, Status(3));
    EXPECT_EQ(DownloadManager::JobInProgress, Status(1));
    EXPECT_EQ(DownloadManager::JobInProgress, Status(2));
    EXPECT_FALSE(PathExists(m_storage / "3"));

    // Cancelled jobs stop and take their directories with them.
    WaitForPartialFile("1");
    m_manager.Cancel(1, "");
    m_manager.Cancel(2, "");
    m_manager.WaitAndReap({1, 2});
    EXPECT_FALSE(PathExists(m_storage / "1"));
    EXPECT_FALSE(PathExists(m_storage / "2"));
    EXPECT_EQ(DownloadManager::JobStartable, Status(1));
}

TEST_F(DownloadManagerThreadTest, TwoRequiredTinyFilesWaitForARegularSlot) {
    ASSERT_EQ(DownloadManager::JobInProgress, Submit(1, 2000000));
    DownloadList two = OneFile(m_trickle.URL(10), 10);
    two.Add(ConstData(m_trickle.URL(10)), ConstData("size:10"), ConstData(""), ConstData(""), true);
    EXPECT_EQ(DownloadManager::Busy, m_manager.ProcessJobRequest(2, "", two, DownloadConfiguration(), true));
    m_manager.Cancel(1, "");
    m_manager.WaitAndReap({1});
}

TEST_F(DownloadManagerThreadTest, APausedJobEndsAndKeepsItsPartialFile) {
    ASSERT_EQ(DownloadManager::JobInProgress, Submit(7, 2000000, "g", false));
    WaitForPartialFile("g/7");
    m_manager.Pause();
    m_manager.WaitAndReap({7});
    EXPECT_TRUE(PathExists(m_storage / "g/7/1_tmp"));
    EXPECT_FALSE(PathExists(m_storage / "g/7/failed"));
    EXPECT_FALSE(PathExists(m_storage / "g/7/retry"));
    EXPECT_EQ(DownloadManager::JobStartable, Status(7, "g"));
}

TEST_F(DownloadManagerThreadTest, ResetKeepsOnlyTheRunningJobsFolders) {
    ASSERT_EQ(DownloadManager::JobInProgress, Submit(5, 2000000, "g"));
    WaitForPartialFile("g/5");
    RunCommand("mkdir -p '" + m_storage / "g/6" + "' '" + m_storage / "h/8" + "'");
    WriteWholeFile(m_storage / "g/6/1", "x");
    WriteWholeFile(m_storage / "g/loose", "x");
    WriteWholeFile(m_storage / "h/8/0", "A");
    WriteWholeFile(m_storage / "stray", "x");
    m_manager.Reset();
    // The running job's folder and its group stay; everything else is gone.
    // The job, told to cancel, removes its own folder when it notices, and
    // on a busy machine that can come before Reset looks into the group:
    // then the empty group goes too.
    EXPECT_TRUE(m_manager.JobOpen());
    const std::string left = RunCommand("ls -A '" + m_storage.Path() + "' 2>&1").output;
    EXPECT_TRUE(left == "g\n" || left.empty()) << left;
    EXPECT_FALSE(PathExists(m_storage / "g/6"));
    EXPECT_FALSE(PathExists(m_storage / "g/loose"));
    EXPECT_FALSE(PathExists(m_storage / "h"));
    EXPECT_FALSE(PathExists(m_storage / "stray"));
    while (PathExists(m_storage / "g/5")) std::this_thread::yield();
}

}  // namespace
