#include "actions/downloads/ClientDownloadManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "actions/downloads/DownloadConfiguration.h"
#include "actions/downloads/DownloadList.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "foundation/time/Instant.h"
#include "runtime/TestConfigFile.h"
#include "support/HttpTestPeers.h"
#include "support/RuntimeStateOverrides.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"

namespace {

using testsupport::PathExists;
using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

SimulatedClock gClock{Instant(int64_t{1800000000} * 1000000)};

using testsupport::Sha1sum;

int64_t ModificationSeconds(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mtim.tv_sec;
}

// How many requests of the server's access log asked for the path.
size_t Requests(const testsupport::NginxServer& server, const std::string& path) {
    const std::string log = server.AccessLog();
    const std::string needle = "GET " + path + " ";
    size_t count = 0;
    for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++count;
    return count;
}

class ClientDownloadManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeOpenSSL(false);
        gClock.SetNow(Instant(int64_t{1800000000} * 1000000));
        ASSERT_EQ(mkdir(m_www.c_str(), 0755), 0);
        m_manager.SetStoragePath(FileLocation((m_global + "/__Download").c_str()));
        m_manager.SetCacheLoc(FileLocation((m_global + "/__Cache").c_str()));
    }

    // A file served at /<name> and its digest.
    std::string Serve(const std::string& name, const std::string& bytes) {
        WriteWholeFile(m_www + "/" + name, bytes);
        return Sha1sum(m_www + "/" + name);
    }
    // The served file put into the cache as an earlier action would.
    void Cache(const std::string& name, bool utility = false) {
        const std::string path = m_www + "/" + name;
        m_manager.AddOrTouchFile(FileLocation(path.c_str()), utility, Sha1sum(path).c_str(), "sha1");
    }
    void Add(DownloadList& list, const std::string& name, const std::string& digestField, bool required = true) {
        const std::string url = m_server.URL("/" + name);
        const std::string size = "size:" + std::to_string(ReadWholeFile(m_www + "/" + name).size());
        list.Add(ConstData(url.c_str()), ConstData(size.c_str()), ConstData(digestField.c_str()),
                 ConstData(name.c_str()), required);
    }
    void Add(DownloadList& list, const std::string& name) {
        Add(list, name, "sha1:" + Sha1sum(m_www + "/" + name));
    }

    std::string JobFile(uint64_t id, const std::string& group, uint32_t n) const {
        const std::string folder = group.empty() ? "" : group + "/";
        return m_global + "/__Download/" + folder + std::to_string(id) + "/" + std::to_string(n);
    }

    // Calls DoWork until it reports an id or the job's thread has surely
    // ended; the id reported (0 when none).
    uint64_t ReapOne() {
        for (int round = 0; round < 1000; ++round) {
            uint64_t finished = 0;
            m_manager.DoWork(finished, "");
            if (finished != 0 || m_manager.JobOpen()) return finished;
            usleep(10000);
        }
        return 0;
    }

    testsupport::TempDir m_dir;
    testconfig::TestConfigFile m_config;
    testsupport::StoragePathOverride m_storage{m_dir.Path()};
    ClockOverride m_clock{gClock};
    testsupport::LogOverride m_log;
    std::string m_global = m_dir / "__ZIVData/__Global";
    std::string m_www = m_dir / "www";
    testsupport::NginxServer m_server{m_www};
    ClientDownloadManager m_manager;
    DownloadConfiguration m_configuration;
};

TEST_F(ClientDownloadManagerTest, AListWhoseRequiredFilesAreAllCachedIsReadyWithoutAJob) {
    Serve("a.bin", std::string(3000, 'a'));
    Serve("b.bin", "b's bytes");
    Serve("optional.bin", "not needed");
    Cache("a.bin", true);
    Cache("b.bin");
    DownloadList list;
    Add(list, "a.bin");
    // An upper-case type and digest are found under the lower-case name.
    std::string upper = Sha1sum(m_www + "/b.bin");
    for (char& c : upper) c = static_cast<char>(toupper(c));
    Add(list, "b.bin", "SHA1:" + upper);
    Add(list, "optional.bin", "sha1:" + Sha1sum(m_www + "/optional.bin"), false);
    gClock.Advance(TimeInterval::Seconds(500));

    EXPECT_EQ(m_manager.ProcessJobRequest(12, "grp", list, m_configuration, true), DownloadManager::JobReady);
    EXPECT_TRUE(m_manager.JobOpen()) << "no job was started";
    EXPECT_EQ(ReadWholeFile(JobFile(12, "grp", 1)), std::string(3000, 'a'));
    EXPECT_EQ(ReadWholeFile(JobFile(12, "grp", 2)), "b's bytes");
    EXPECT_FALSE(PathExists(JobFile(12, "grp", 3)));
    EXPECT_FALSE(PathExists(m_global + "/__Download/grp/12/0")) << "no success marker";
    EXPECT_EQ(ModificationSeconds(m_global + "/__Cache/Downloads/" + Sha1sum(m_www + "/b.bin")), gClock.Now().WholeSeconds());
    EXPECT_EQ(Requests(m_server, "/a.bin") + Requests(m_server, "/b.bin"), 0u);

    // The caller then moves the files as for a finished job.
    ASSERT_TRUE(m_manager.MoveFiles(12, "grp", FileLocation((m_dir / "site").c_str()), list));
    EXPECT_EQ(ReadWholeFile(m_dir / "site/b.bin"), "b's bytes");

    // Nothing required: ready as well, with no directory made.
    DownloadList none;
    Add(none, "optional.bin", "sha1:" + Sha1sum(m_www + "/optional.bin"), false);
    EXPECT_EQ(m_manager.ProcessJobRequest(13, "", none, m_configuration, true), DownloadManager::JobReady);
    EXPECT_EQ(m_manager.ProcessJobRequest(14, "", DownloadList(), m_configuration, true), DownloadManager::JobReady);
    EXPECT_FALSE(PathExists(m_global + "/__Download/13"));
}

TEST_F(ClientDownloadManagerTest, OnlyTheFilesNotCachedAreFetched) {
    Serve("cached.bin", std::string(5000, 'c'));
    Serve("fresh.bin", std::string(7000, 'f'));
    Cache("cached.bin");
    DownloadList list;
    Add(list, "fresh.bin");
    Add(list, "cached.bin");

    ASSERT_EQ(m_manager.ProcessJobRequest(21, "", list, m_configuration, true), DownloadManager::JobInProgress);
    EXPECT_EQ(ReapOne(), 21u);
    EXPECT_EQ(ReadWholeFile(m_global + "/__Download/21/0"), "A");
    EXPECT_EQ(Sha1sum(JobFile(21, "", 1)), Sha1sum(m_www + "/fresh.bin"));
    EXPECT_EQ(ReadWholeFile(JobFile(21, "", 2)), std::string(5000, 'c'));
    EXPECT_EQ(Requests(m_server, "/fresh.bin"), 1u);
    EXPECT_EQ(Requests(m_server, "/cached.bin"), 0u);
}

TEST_F(ClientDownloadManagerTest, ACachedFileThatChangedIsDeletedAndFetchedAgain) {
    const std::string digest = Serve("file.bin", std::string(4000, 'x'));
    Cache("file.bin");
    const std::string cached = m_global + "/__Cache/Downloads/" + digest;
    WriteWholeFile(cached, std::string(4000, 'y'));
    DownloadList list;
    Add(list, "file.bin");

    ASSERT_EQ(m_manager.ProcessJobRequest(31, "", list, m_configuration, true), DownloadManager::JobInProgress);
    EXPECT_FALSE(PathExists(cached));
    EXPECT_EQ(ReapOne(), 31u);
    EXPECT_EQ(ReadWholeFile(m_global + "/__Download/31/1"), std::string(4000, 'x'));
    EXPECT_EQ(Requests(m_server, "/file.bin"), 1u);
}

TEST_F(ClientDownloadManagerTest, EntriesTheCacheCannotHoldAreFetchedAndNothingOutsideIsTouched) {
    // A file the digest "../../x" would name from either area if it became a
    // file name unchecked; on a mismatch it would be deleted.
    WriteWholeFile(m_global + "/x", "not the cache's");
    Serve("odd.bin", "odd");
    DownloadList list;
    Add(list, "odd.bin", "sha1:../../x");
    Add(list, "odd.bin", "md5:0123456789abcdef0123456789abcdef");
    Add(list, "odd.bin", "sha1:null");

    ASSERT_EQ(m_manager.ProcessJobRequest(41, "", list, m_configuration, false), DownloadManager::JobInProgress);
    EXPECT_EQ(ReadWholeFile(m_global + "/x"), "not the cache's");
    ReapOne();
    EXPECT_EQ(ReadWholeFile(m_global + "/x"), "not the cache's");
}

TEST_F(ClientDownloadManagerTest, DoWorkReportsOnlyJobsThatSucceededAndCleansTheCacheHourly) {
    Serve("good.bin", "good");
    DownloadList failing;
    failing.Add(ConstData("ftp://127.0.0.1/nothing"), ConstData("size:4"),
                ConstData("sha1:0123456789abcdef0123456789abcdef01234567"), ConstData("f"), true);
    ASSERT_EQ(m_manager.ProcessJobRequest(51, "", failing, m_configuration, true), DownloadManager::JobInProgress);
    EXPECT_EQ(ReapOne(), 0u) << "a failed job is not reported";
    EXPECT_TRUE(m_manager.JobOpen()) << "but it was released";
    uint32_t interval = 0;
    EXPECT_EQ(m_manager.DownloadStatus(51, "", interval, false), DownloadManager::JobFailed);

    DownloadList good;
    Add(good, "good.bin");
    ASSERT_EQ(m_manager.ProcessJobRequest(52, "", good, m_configuration, true), DownloadManager::JobInProgress);
    EXPECT_EQ(ReapOne(), 52u);

    // The first DoWork cleaned; another within the hour does not.
    m_config.SetSetting("_ZIVClient_Download_DownloadsCacheLimitMB", "0");
    m_config.Write();
    const std::string downloads = m_global + "/__Cache/Downloads/";
    WriteWholeFile(downloads + "old1", "1");
    WriteWholeFile(downloads + "old2", "2");
    for (int64_t age : {9, 8}) {
        const std::string name = downloads + "old" + std::to_string(10 - age);
        const int64_t used = gClock.Now().WholeSeconds() - age * 86400;
        timespec times[2] = {{used, 0}, {used, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
    }
    uint64_t finished = 1;
    gClock.Advance(TimeInterval::Seconds(3599));
    m_manager.DoWork(finished, "");
    EXPECT_EQ(finished, 0u);
    EXPECT_TRUE(PathExists(downloads + "old1"));
    gClock.Advance(TimeInterval::Seconds(1));
    m_manager.DoWork(finished, "");
    EXPECT_FALSE(PathExists(downloads + "old1"));
    EXPECT_TRUE(PathExists(downloads + "old2"));
}

TEST_F(ClientDownloadManagerTest, AnUnconfiguredManagerServesNothing) {
    ClientDownloadManager unconfigured;
    Serve("a.bin", "a");
    Cache("a.bin");
    unconfigured.SetCacheLoc(FileLocation((m_global + "/__Cache").c_str()));
    DownloadList list;
    Add(list, "a.bin");
    EXPECT_EQ(unconfigured.ProcessJobRequest(61, "", list, m_configuration, true), DownloadManager::ConfigurationError);
    EXPECT_FALSE(PathExists("/61"));
}

TEST(ClientDownloadManagerSingleton, IsOneInstance) {
    EXPECT_EQ(&ClientDownloadManager::The(), &ClientDownloadManager::The());
    EXPECT_TRUE(ClientDownloadManager::The().IsUnconfigured());
}

}  // namespace
