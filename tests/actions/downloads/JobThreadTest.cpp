// The download job against real peers: nginx serving files with ranges,
// the cutting relay for interrupted transfers and a loopback port where
// nothing listens for refused connections. The job's Main runs on the test
// thread; the retry record and the debug lines read an injected minute
// clock. Digests come from sha1sum, binary markers are read back with
// Python's struct.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <random>
#include <string>

#include "DownloadJobFixtures.h"
#include "actions/downloads/DownloadManager.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "runtime/ClientConfigurationFixture.h"
#include "support/HttpTestPeers.h"
#include "support/PeerProcess.h"
#include "runtime/threads/MilliSecondSleep.h"
#include "support/TestSupport.h"

namespace {

using namespace downloadtest;
using testsupport::PathExists;
using testsupport::ReadWholeFile;
using testsupport::RunCommand;
using testsupport::TempDir;

std::string Sha1Sum(const std::string& path) { return testsupport::Sha1sum(path); }

std::string SourceBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// struct.unpack of a marker file with the format, as text ("(16, 1, 5)").
std::string Unpacked(const std::string& path, const std::string& format) {
    return RunCommand("python3 -c 'import struct,sys; d=open(sys.argv[1],\"rb\").read(); "
                      "print(struct.unpack(\"" + format + "\", d))' '" + path + "'")
        .output;
}

// The "_hash" side file of a partial file, by hashlib: the tag, zeros up to
// offset 40, then the SHA-1 of every complete 10000-byte block in hex.
void WriteHashSideFile(const std::string& partial, const std::string& hashFile) {
    const auto made = RunCommand(
        "python3 -c 'import hashlib,sys; d=open(sys.argv[1],\"rb\").read(); "
        "r=b\"\".join(hashlib.sha1(d[i:i+10000]).hexdigest().encode() for i in range(0,len(d)//10000*10000,10000)); "
        "open(sys.argv[2],\"wb\").write(b\"hash1.0\"+bytes(33)+r)' '" + partial + "' '" + hashFile + "'");
    ASSERT_EQ(0, made.exitCode) << made.output;
}

class JobThreadTest : public ::testing::Test {
protected:
    static constexpr uint64_t cId = 4711;

    static void SetUpTestSuite() {
        signal(SIGPIPE, SIG_IGN);
        InitializeOpenSSL(false);
    }
    JobThreadTest() : m_nginx(m_served.Path()) {
        SetClockMinute(29000000);
        testsupport::WriteWholeFile(m_config,
                                    "[Software\\Tavrel\\VornixClient\\Settings\\Client\\_ZIVClient_JobThread_"
                                    "DebugOutPath]\nvalue = " + m_debug + "\n");
        ResetConfigurationForTesting();
        m_manager.SetStoragePath(FileLocation(m_storage.Path().c_str()));
        JobThread::SetMaxRetries(6);
        JobThread::SetRetryIntervalMinutes(1);
        JobThread::SetDownloadInactivityTimeout(10);
    }

    // Runs one attempt of the job to its end on this thread.
    void RunJob(const DownloadList& list, bool recordRetries = true,
                const DownloadConfiguration& configuration = DownloadConfiguration()) {
        JobThread job(cId, list, FileLocation(Job().c_str()), configuration, recordRetries);
        RunCommand("mkdir -p '" + Job() + "'");
        job.Main();
        m_lastSuccess = job.GetSuccess();
    }
    DownloadManager::Status Status(uint32_t* interval = nullptr) {
        uint32_t written = 12345;
        DownloadManager::Status status = m_manager.DownloadStatus(cId, "", written, false);
        if (interval) *interval = written;
        return status;
    }
    std::string Job(const std::string& name = "") const {
        return m_storage / (std::to_string(cId) + (name.empty() ? "" : "/" + name));
    }

    // The access log's lines behind offset, once there are at least count
    // of them: nginx may write a line just after the client has its answer.
    std::string LoggedSince(size_t offset, long count) const {
        std::string lines;
        for (int wait = 0; wait < 500; ++wait) {
            lines = m_nginx.AccessLog().substr(offset);
            if (std::count(lines.begin(), lines.end(), '\n') >= count) break;
            MilliSecondSleep(10);
        }
        return lines;
    }

    TempDir m_served;
    TempDir m_scratch;
    StorageFolder m_storage;
    std::string m_config = m_scratch / "client.config";
    std::string m_debug = m_scratch / "debug.txt";
    testconfig::ClientFileOverride m_clientFile{m_config};
    ClockOverride m_clock{JobClock()};
    JobSettingsGuard m_settings;
    testsupport::NginxServer m_nginx;
    DownloadManager m_manager;
    bool m_lastSuccess = false;
};

TEST_F(JobThreadTest, TwoFilesArriveWithTheirLengthsAndTheSuccessMarker) {
    const std::string first = SourceBytes(100000, 1), second = SourceBytes(5000, 2);
    testsupport::WriteWholeFile(m_served / "a.bin", first);
    testsupport::WriteWholeFile(m_served / "b.bin", second);
    DownloadList list = OneFile(m_nginx.URL("/a.bin"), first.size(), Sha1Sum(m_served / "a.bin"));
    list.Add(ConstData(m_nginx.URL("/b.bin")), ConstData("size:5000"), ConstData("sha1:" + Sha1Sum(m_served / "b.bin")),
             ConstData(""), true);
    RunJob(list);
    EXPECT_TRUE(m_lastSuccess);
    EXPECT_EQ(first, ReadWholeFile(Job("1")));
    EXPECT_EQ(second, ReadWholeFile(Job("2")));
    EXPECT_EQ("A", ReadWholeFile(Job("0")));
    EXPECT_EQ("(100000, 5000)\n", Unpacked(Job("pending"), ">II"));
    EXPECT_EQ(DownloadManager::JobReady, Status());

    // Both files present: a second run writes the marker without a transfer.
    const std::string log = m_nginx.AccessLog();
    RunCommand("rm '" + Job("0") + "'");
    RunJob(list);
    EXPECT_TRUE(m_lastSuccess);
    EXPECT_EQ(log, m_nginx.AccessLog());
}

TEST_F(JobThreadTest, AnInterruptedFileResumesFromItsPartialFile) {
    const std::string source = SourceBytes(2000000, 3);
    testsupport::WriteWholeFile(m_served / "big.bin", source);
    testsupport::CuttingProxy proxy(m_nginx.Port(), {700000});
    const std::string url = "http://127.0.0.1:" + std::to_string(proxy.Port()) + "/big.bin";
    const DownloadList list = OneFile(url, source.size(), Sha1Sum(m_served / "big.bin"));
    RunJob(list);
    EXPECT_FALSE(m_lastSuccess);
    ASSERT_TRUE(PathExists(Job("1_tmp")));
    EXPECT_FALSE(PathExists(Job("1")));
    EXPECT_FALSE(PathExists(Job("failed")));
    EXPECT_EQ("(16, 1, 29000000)\n", Unpacked(Job("retry"), ">III"));

    RunJob(list);
    EXPECT_TRUE(m_lastSuccess);
    EXPECT_EQ(Sha1Sum(m_served / "big.bin"), Sha1Sum(Job("1")));
    EXPECT_FALSE(PathExists(Job("retry")));
    // The second request asked for the rest behind the verified blocks.
    EXPECT_NE(std::string::npos, m_nginx.AccessLog().find("\"bytes=690000-\" 206")) << m_nginx.AccessLog();
}

TEST_F(JobThreadTest, AWrongDigestFailsTheJobForGood) {
    testsupport::WriteWholeFile(m_served / "a.bin", SourceBytes(30000, 4));
    RunJob(OneFile(m_nginx.URL("/a.bin"), 30000, std::string(40, 'a')));
    EXPECT_EQ("HttpRestartableHashMismatch", ReadWholeFile(Job("failed")));
    EXPECT_FALSE(PathExists(Job("0")));
    EXPECT_EQ(DownloadManager::JobFailed, Status());
    EXPECT_NE(std::string::npos,
              ReadWholeFile(m_debug).find(" - Failure (action 4711): HttpRestartableHashMismatch\n"));
}

// A partial file kept from an earlier attempt whose every block is verified
// (the size a multiple of the block size): asking for the rest would ask
// for nothing, which nginx refuses with 416 on every attempt. The job
// installs the kept file when it is the file, starts from zero when it is
// not, and in neither case retries. The hash side file is written by
// Python's hashlib from the kept bytes, so its records always match them.
TEST_F(JobThreadTest, AKeptFileOfWhollyVerifiedBlocksEndsTheDownload) {
    constexpr size_t cSize = 30000;
    const std::string served = SourceBytes(cSize, 5);
    testsupport::WriteWholeFile(m_served / "whole.bin", served);
    const std::string digest = Sha1Sum(m_served / "whole.bin");
    struct Row {
        const char* name;
        bool keptIsServed;
        std::string hash;
        bool success;
        const char* request;  // the one request expected, or null for none
    };
    const Row rows[] = {
        {"the kept file is the file", true, digest, true, nullptr},
        {"no digest given: the size decides", true, "", true, nullptr},
        {"the kept file is another of that size", false, digest, true, "\"bytes=0-\" 206"},
        {"the digest names another file", true, std::string(40, 'b'), false, "\"bytes=0-\" 206"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RunCommand("rm -rf '" + Job() + "' '" + m_debug + "'; mkdir -p '" + Job() + "'");
        testsupport::WriteWholeFile(Job("1_tmp"), row.keptIsServed ? served : SourceBytes(cSize, 6));
        WriteHashSideFile(Job("1_tmp"), Job("1_hash"));
        const size_t logged = m_nginx.AccessLog().size();
        RunJob(OneFile(m_nginx.URL("/whole.bin"), cSize, row.hash));
        EXPECT_EQ(row.success, m_lastSuccess);
        EXPECT_FALSE(PathExists(Job("retry")));
        const std::string requests = LoggedSince(logged, row.request ? 1 : 0);
        EXPECT_EQ(std::string::npos, requests.find(" 416 ")) << requests;
        if (row.request) {
            EXPECT_NE(std::string::npos, requests.find(row.request)) << requests;
            EXPECT_EQ(1, std::count(requests.begin(), requests.end(), '\n')) << requests;
        } else {
            EXPECT_EQ("", requests);
        }
        if (row.success) {
            EXPECT_EQ(digest, Sha1Sum(Job("1")));
            EXPECT_FALSE(PathExists(Job("1_tmp")));
            EXPECT_FALSE(PathExists(Job("1_hash")));
            EXPECT_EQ(DownloadManager::JobReady, Status());
        } else {
            EXPECT_EQ("HttpRestartableHashMismatch", ReadWholeFile(Job("failed")));
            EXPECT_FALSE(PathExists(Job("1")));
        }
    }
}

// The same kept file for an action that gives no size: the job cannot know
// the blocks are all of it, and nginx refuses the range. That attempt is
// retried, and the next starts from zero instead of asking again.
TEST_F(JobThreadTest, ARefusedRangeOfAFileOfUnknownSizeStartsTheNextAttemptFromZero) {
    constexpr size_t cSize = 20000;
    const std::string served = SourceBytes(cSize, 7);
    testsupport::WriteWholeFile(m_served / "whole.bin", served);
    DownloadList list;
    list.Add(ConstData(m_nginx.URL("/whole.bin")), ConstData(""),
             ConstData("sha1:" + Sha1Sum(m_served / "whole.bin")), ConstData(""), true);
    RunCommand("mkdir -p '" + Job() + "'");
    testsupport::WriteWholeFile(Job("1_tmp"), served);
    WriteHashSideFile(Job("1_tmp"), Job("1_hash"));
    RunJob(list);
    EXPECT_FALSE(m_lastSuccess);
    EXPECT_EQ("(16, 1, 29000000)\n", Unpacked(Job("retry"), ">III"));
    EXPECT_FALSE(PathExists(Job("1_hash")));
    EXPECT_NE(std::string::npos, LoggedSince(0, 1).find("\"bytes=20000-\" 416")) << m_nginx.AccessLog();

    RunJob(list);
    EXPECT_TRUE(m_lastSuccess);
    EXPECT_EQ(served, ReadWholeFile(Job("1")));
    EXPECT_NE(std::string::npos, LoggedSince(0, 2).find("\"bytes=0-\" 206")) << m_nginx.AccessLog();
}

// nginx answers an empty file with 200 and no body: the empty file arrives.
TEST_F(JobThreadTest, AnEmptyFileArrives) {
    testsupport::WriteWholeFile(m_served / "empty.bin", "");
    RunJob(OneFile(m_nginx.URL("/empty.bin"), 0, Sha1Sum(m_served / "empty.bin")));
    EXPECT_TRUE(m_lastSuccess);
    ASSERT_TRUE(PathExists(Job("1")));
    EXPECT_EQ("", ReadWholeFile(Job("1")));
    EXPECT_FALSE(PathExists(Job("failed")));
    EXPECT_EQ(DownloadManager::JobReady, Status());
}

TEST_F(JobThreadTest, RefusedConnectionsWaitLongerEachTimeThenFail) {
    const std::string url = "http://127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()) + "/a.bin";
    const DownloadList list = OneFile(url, 10);
    const uint32_t waits[] = {1, 2, 4, 8, 10, 10};
    for (uint32_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(DownloadManager::JobStartable, Status());
        RunJob(list);
        EXPECT_EQ("(16, " + std::to_string(k + 1) + ", " + std::to_string(ClockMinute()) + ")\n",
                  Unpacked(Job("retry"), ">III"));
        uint32_t interval = 0;
        SetClockMinute(ClockMinute() + waits[k] - 1);
        EXPECT_EQ(DownloadManager::JobWaitingForRetry, Status(&interval));
        EXPECT_EQ(waits[k], interval);
        SetClockMinute(ClockMinute() + 1);
    }
    EXPECT_EQ(DownloadManager::JobStartable, Status());
    RunJob(list);
    EXPECT_EQ("Http_err_SOCKET_CONNECT", ReadWholeFile(Job("failed")));
    EXPECT_EQ(DownloadManager::JobFailed, Status());
    const std::string debug = ReadWholeFile(m_debug);
    EXPECT_NE(std::string::npos, debug.find(" - Retrying (action 4711): Http_err_SOCKET_CONNECT\n")) << debug;
    EXPECT_NE(std::string::npos, debug.find(" - Failing (action 4711) after 6 retries.\n")) << debug;
}

TEST_F(JobThreadTest, UnrecordedRetriesLeaveNoMarker) {
    const std::string url = "http://127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()) + "/a.bin";
    RunJob(OneFile(url, 10), false);
    EXPECT_FALSE(PathExists(Job("retry")));
    EXPECT_FALSE(PathExists(Job("failed")));
    EXPECT_FALSE(PathExists(Job("0")));
    EXPECT_EQ(DownloadManager::JobStartable, Status());
}

TEST_F(JobThreadTest, ALimitOfZeroFailsAtTheFirstRetryFailure) {
    JobThread::SetMaxRetries(0);
    const std::string url = "http://127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()) + "/a.bin";
    RunJob(OneFile(url, 10));
    EXPECT_EQ("Http_err_SOCKET_CONNECT", ReadWholeFile(Job("failed")));
    EXPECT_NE(std::string::npos, ReadWholeFile(m_debug).find("Failing (action 4711) after 0 retries.\n"));
}

// Only http and https are fetched; the refusal names the source with its
// credentials hidden.
TEST_F(JobThreadTest, SourcesOfOtherSchemesFailTheJob) {
    const char* sources[] = {"file:///etc/passwd", "ftp://operator:s3cret@files.example/a.bin"};
    for (const char* source : sources) {
        SCOPED_TRACE(source);
        RunCommand("rm -rf '" + Job() + "' '" + m_debug + "'");
        RunJob(OneFile(source, 10));
        const std::string failed = ReadWholeFile(Job("failed"));
        EXPECT_EQ(0u, failed.find(JobThread::cUnsupportedSchemeText)) << failed;
        EXPECT_EQ(DownloadManager::JobFailed, Status());
        const std::string debug = ReadWholeFile(m_debug);
        EXPECT_EQ(std::string::npos, (failed + debug).find("s3cret")) << failed << debug;
    }
    EXPECT_NE(std::string::npos, ReadWholeFile(m_debug).find("ftp://***@files.example/a.bin"));
}

// An https source of an http-only server is still tried (and fails as a
// transfer); a mixed-case scheme counts as http.
TEST(JobThreadSchemeTest, HttpAndHttpsInAnyCaseAreFetchable) {
    EXPECT_TRUE(JobThread::IsFetchableSource("http://a/b"));
    EXPECT_TRUE(JobThread::IsFetchableSource("HTTPS://a/b"));
    EXPECT_FALSE(JobThread::IsFetchableSource("httpx://a/b"));
    EXPECT_FALSE(JobThread::IsFetchableSource("file:///a"));
    EXPECT_FALSE(JobThread::IsFetchableSource(""));
}

}  // namespace
