// The resumable download handler against nginx on 127.0.0.1 (ranges, whole
// files), our relay that cuts connections, and the Python test server for a
// short body; the side files' digests are checked with sha1sum.
#include <gtest/gtest.h>
#include <signal.h>

#include <cctype>
#include <cerrno>

#include <random>
#include <string>
#include <vector>

#include "crypto/openssl/OpenSSLSetup.h"
#include "runtime/files/FileSystemCalls.h"
#include "support/HttpTestPeers.h"
#include "support/TestSupport.h"
#include "transport/http/messages/AuthenticationHandler.h"
#include "transport/http/downloads/HttpErrors.h"
#include "transport/http/downloads/HttpGet.h"
#include "transport/http/downloads/HttpHandlerErrors.h"
#include "transport/http/downloads/HttpRestartableHandler.h"

namespace {

using testsupport::RunCommand;
using testsupport::TempDir;

std::string Sha1Sum(const std::string& path) { return testsupport::Sha1sum(path); }
std::string Sha1Of(const std::string& bytes) {
    TempDir dir;
    testsupport::WriteWholeFile(dir / "bytes", bytes);
    return Sha1Sum(dir / "bytes");
}

std::string SourceBytes(size_t size) {
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// The hash side file of the first blocks of bytes, digests from sha1sum.
std::string HashSideFile(const std::string& bytes, size_t blocks) {
    std::string file = "hash1.0" + std::string(33, '\0');
    for (size_t k = 0; k < blocks; ++k) file += Sha1Of(bytes.substr(k * 10000, 10000));
    return file;
}

class HttpRestartableHandlerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        signal(SIGPIPE, SIG_IGN);
        InitializeOpenSSL(false);
    }
    HttpRestartableHandlerTest() : m_source(SourceBytes(100000)), m_nginx(m_served.Path()) {
        testsupport::WriteWholeFile(m_served / "file.bin", m_source);
        m_info.m_size = "100000";
        m_info.m_hash = Sha1Of(m_source).c_str();
    }
    void Prepare(const std::string& url, unsigned long index = 7) {
        m_handler.Set(m_info, url.c_str(), FileLocation(m_job.Path().c_str()), index, 0, "", false, 0, 0, 0);
    }
    void Get() { HttpGet(m_handler, m_credentials, TimeInterval::Seconds(10)); }
    std::string Job(const std::string& name) const { return m_job / name; }

    std::string m_source;
    TempDir m_served;
    TempDir m_job;
    testsupport::NginxServer m_nginx;
    DownloadFileInfo m_info;
    AuthenticationHandler m_credentials;
    HttpRestartableHandler m_handler;
};

TEST_F(HttpRestartableHandlerTest, FreshDownloadInstallsTheFileAndLogsItsLength) {
    m_handler.SetContentLengthLogLoc(FileLocation(Job("lengths").c_str()));
    testsupport::WriteWholeFile(Job("lengths"), std::string(12, '\x55'));
    Prepare(m_nginx.URL("/file.bin"), 2);
    ASSERT_TRUE(m_handler.NeedToReceive());
    EXPECT_EQ(0u, m_handler.BytesReceived());
    Get();
    EXPECT_TRUE(m_handler.EndReceived());
    EXPECT_EQ(m_source, testsupport::ReadWholeFile(Job("2")));
    EXPECT_FALSE(testsupport::PathExists(Job("2_hash")));
    EXPECT_FALSE(testsupport::PathExists(Job("2_tmp")));
    // Field 2 holds 100000 big-endian; the others are untouched.
    EXPECT_EQ(std::string("\x55\x55\x55\x55\x00\x01\x86\xa0\x55\x55\x55\x55", 12),
              testsupport::ReadWholeFile(Job("lengths")));
    EXPECT_NE(std::string::npos, m_nginx.AccessLog().find("\"bytes=0-\" 206"));
}

TEST_F(HttpRestartableHandlerTest, HashMismatchLeavesTheSideFiles) {
    m_info.m_hash = std::string(40, '0').c_str();
    Prepare(m_nginx.URL("/file.bin"));
    ASSERT_TRUE(m_handler.NeedToReceive());
    EXPECT_THROW(Get(), HttpRestartableHashMismatch);
    EXPECT_FALSE(testsupport::PathExists(Job("7")));
    EXPECT_EQ(m_source, testsupport::ReadWholeFile(Job("7_tmp")));
    // Ten complete blocks, ten records of lower-case hex.
    EXPECT_EQ(HashSideFile(m_source, 10), testsupport::ReadWholeFile(Job("7_hash")));
}

// Hex digits name the same digest in either case: an action that writes its
// SHA-1 in capitals gets its file, both when it is fetched and when an
// installed target is checked again.
TEST_F(HttpRestartableHandlerTest, UpperCaseDigestIsTheSameDigest) {
    std::string upper = Sha1Of(m_source);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_NE(upper, Sha1Of(m_source));
    m_info.m_hash = upper.c_str();
    Prepare(m_nginx.URL("/file.bin"));
    ASSERT_TRUE(m_handler.NeedToReceive());
    Get();
    EXPECT_EQ(m_source, testsupport::ReadWholeFile(Job("7")));
    Prepare(m_nginx.URL("/file.bin"));
    EXPECT_FALSE(m_handler.NeedToReceive());
}

TEST_F(HttpRestartableHandlerTest, ResumesBehindTheLastVerifiedBlock) {
    struct Case {
        const char* name;
        std::string hashFile;
        uint64_t resumeAt;
    };
    std::string badSecond = HashSideFile(m_source, 3);
    badSecond[40 + 40 + 5] ^= 1;
    std::string wrongTag = HashSideFile(m_source, 3);
    wrongTag[0] = 'H';
    const Case cases[] = {
        {"three good records", HashSideFile(m_source, 3), 30000},
        {"record 1 differs", badSecond, 10000},
        {"header only", HashSideFile(m_source, 0), 0},
        {"wrong tag", wrongTag, 0},
        {"more records than blocks", HashSideFile(m_source, 5), 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(Job("7").c_str());
        testsupport::WriteWholeFile(Job("7_tmp"), m_source.substr(0, 35000));
        testsupport::WriteWholeFile(Job("7_hash"), c.hashFile);
        Prepare(m_nginx.URL("/file.bin"));
        ASSERT_TRUE(m_handler.NeedToReceive());
        ASSERT_EQ(c.resumeAt, m_handler.BytesReceived());
        Stringy request;
        m_handler.ProcessRequestHeader(request);
        EXPECT_EQ("User-Agent:Tavrel ZIVClient 7.1.8.13\r\nRange:bytes=" + std::to_string(c.resumeAt) + "-\r\n",
                  std::string(request.CString()));
        Get();
        EXPECT_EQ(Sha1Of(m_source), Sha1Sum(Job("7")));
        EXPECT_FALSE(testsupport::PathExists(Job("7_hash")));
    }
    EXPECT_NE(std::string::npos, m_nginx.AccessLog().find("\"bytes=30000-\" 206"));
}

TEST_F(HttpRestartableHandlerTest, WholeFileAnswerRestartsFromZero) {
    testsupport::HttpTestServer server;
    m_info.m_size = "";
    m_info.CrackHashTypeAndValue(ConstData("sha1:null"));
    testsupport::WriteWholeFile(Job("7_tmp"), m_source.substr(0, 35000));
    testsupport::WriteWholeFile(Job("7_hash"), HashSideFile(m_source, 3));
    Prepare(server.URL("/nolength"));
    ASSERT_TRUE(m_handler.NeedToReceive());
    EXPECT_EQ(30000u, m_handler.BytesReceived());
    Get();
    std::string expected;
    for (int i = 0; i < 1000; ++i) expected += "0123456789";
    EXPECT_EQ(expected, testsupport::ReadWholeFile(Job("7")));

    // Content-Length 100, then the connection closes after 60 bytes.
    Prepare(server.URL("/truncated"), 8);
    ASSERT_TRUE(m_handler.NeedToReceive());
    EXPECT_THROW(Get(), Http_err_SHORT_RESPONSE);
    EXPECT_EQ(std::string(60, 'x'), testsupport::ReadWholeFile(Job("8_tmp")));
}

TEST(HttpRestartableResponseTest, StatusRangeAndSizeChecks) {
    struct Case {
        uint32_t status;
        const char* block;
        const char* size;
        uint64_t resumeAt;
        const char* thrown;  // "" when accepted
        uint64_t total;
    };
    const Case cases[] = {
        {206, "http/1.1 206\r\ncontent-range: bytes 30000-99999/100000\r\n", "100000", 30000, "", 100000},
        {206, "HTTP/1.1 206\r\nContent-Range:bytes\t30000-99999/100000\r\n", "100000", 30000, "", 100000},
        {206, "http/1.1 206\r\ncontent-range: bytes 30000-99999/200000\r\n", "", 30000, "range", 0},
        {206, "http/1.1 206\r\ncontent-range: bytes 20000-99999/100000\r\n", "100000", 30000, "range", 0},
        {206, "http/1.1 206\r\ncontent-range: items 0-9/10\r\n", "", 0, "range", 0},
        {206, "http/1.1 206\r\ncontent-range: bytes 0-99999/100000\r\n", "99999", 0, "size", 0},
        {206, "http/1.1 206\r\ncontent-range: bytes 99999999999999999999-1/2\r\n", "", 0, "range", 0},
        // 64-bit offsets: a 5 GiB file resumed near its end.
        {206, "http/1.1 206\r\ncontent-range: bytes 5368700000-5368709119/5368709120\r\n", "5368709120",
         5368700000, "", 5368709120},
        {200, "http/1.1 200\r\ncontent-length: 100\r\n", "100", 30000, "", 100},
        {200, "http/1.1 200\r\ncontent-length: 100\r\n", "101", 0, "size", 0},
        {404, "http/1.1 404\r\n", "", 0, "status", 0},
        {199, "http/1.1 199\r\n", "", 0, "status", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        std::string thrown;
        uint64_t offset = c.resumeAt;
        uint64_t total = 0;
        const bool whole = std::string(c.block).find("ange") == std::string::npos;
        try {
            total = HttpRestartableHandler::CheckResponse(c.status, c.block, c.size, whole, 100, offset);
        } catch (const HttpRestartableBadRangeSpecifier&) {
            thrown = "range";
        } catch (const HttpRestartableSizeMismatch&) {
            thrown = "size";
        } catch (const HttpRestartableBadHttpStatus&) {
            thrown = "status";
        }
        EXPECT_EQ(c.thrown, thrown);
        if (thrown.empty()) {
            EXPECT_EQ(c.total, total);
            EXPECT_EQ(whole ? 0 : c.resumeAt, offset);
        }
    }
}

TEST_F(HttpRestartableHandlerTest, ExistingTargetIsCheckedBeforeItIsTaken) {
    Prepare(m_nginx.URL("/file.bin"));
    testsupport::WriteWholeFile(Job("7"), m_source);
    testsupport::WriteWholeFile(Job("7_tmp"), "old");
    testsupport::WriteWholeFile(Job("7_hash"), "hash1.0");
    EXPECT_FALSE(m_handler.NeedToReceive());
    EXPECT_FALSE(testsupport::PathExists(Job("7_tmp")));
    EXPECT_FALSE(testsupport::PathExists(Job("7_hash")));

    std::string damaged = m_source;
    damaged[500] ^= 1;
    testsupport::WriteWholeFile(Job("7"), damaged);
    Prepare(m_nginx.URL("/file.bin"));
    ASSERT_TRUE(m_handler.NeedToReceive());
    EXPECT_FALSE(testsupport::PathExists(Job("7")));
    Get();
    EXPECT_EQ(m_source, testsupport::ReadWholeFile(Job("7")));
}

TEST_F(HttpRestartableHandlerTest, FiveInterruptionsStillGiveTheSourceFile) {
    std::mt19937 random(2024);
    std::vector<uint64_t> cuts;
    for (int i = 0; i < 5; ++i) cuts.push_back(300 + random() % 60000);
    testsupport::CuttingProxy proxy(m_nginx.Port(), cuts);
    const std::string url = "http://127.0.0.1:" + std::to_string(proxy.Port()) + "/file.bin";
    int failures = 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
        Prepare(url);
        if (!m_handler.NeedToReceive()) break;
        try {
            Get();
            if (m_handler.EndReceived()) break;
        } catch (const Http_err_SHORT_RESPONSE&) {
            ++failures;
        } catch (const Http_err_SOCKET_RECEIVE&) {
            ++failures;
        }
    }
    EXPECT_EQ(5, failures);
    EXPECT_EQ(Sha1Of(m_source), Sha1Sum(Job("7")));
}

}  // namespace

namespace {

// A sparse 5 GiB file with marked bytes near its end, resumed from a partial
// file whose every complete block is recorded: the request asks for the last
// 9120 bytes only, and the 64-bit range, size and offsets line up.
TEST(HttpRestartableLargeFileTest, ResumesNearTheEndOfAFiveGibFile) {
    signal(SIGPIPE, SIG_IGN);
    InitializeOpenSSL(false);
    const uint64_t size = uint64_t{5} << 30;
    const uint64_t blocks = size / 10000;
    const std::string marker = "the end of a large file";
    TempDir served;
    TempDir job;
    const std::string source = served / "large.bin";
    ASSERT_EQ(0, RunCommand("truncate -s " + std::to_string(size) + " '" + source + "'").exitCode);
    ASSERT_EQ(0, RunCommand("printf '" + marker + "' | dd of='" + source + "' bs=1 seek=" +
                            std::to_string(size - 100) + " conv=notrunc status=none")
                     .exitCode);
    // Every complete block of the partial file is zero; its record comes from sha1sum.
    testsupport::WriteWholeFile(job / "zero", std::string(10000, '\0'));
    const std::string zeroRecord = Sha1Sum(job / "zero");
    std::string hashes = "hash1.0" + std::string(33, '\0');
    hashes.reserve(40 + 40 * blocks);
    for (uint64_t k = 0; k < blocks; ++k) hashes += zeroRecord;
    testsupport::WriteWholeFile(job / "1_hash", hashes);
    ASSERT_EQ(0, RunCommand("truncate -s " + std::to_string(blocks * 10000) + " '" + (job / "1_tmp") + "'").exitCode);

    testsupport::NginxServer nginx(served.Path());
    DownloadFileInfo info;
    info.m_size = std::to_string(size).c_str();
    HttpRestartableHandler handler;
    handler.SetContentLengthLogLoc(FileLocation((job / "lengths").c_str()));
    handler.Set(info, nginx.URL("/large.bin").c_str(), FileLocation(job.Path().c_str()), 1, 0, "", false, 0, 0, 0);
    ASSERT_TRUE(handler.NeedToReceive());
    ASSERT_EQ(blocks * 10000, handler.BytesReceived());
    AuthenticationHandler credentials;
    HttpGet(handler, credentials, TimeInterval::Seconds(30));
    EXPECT_TRUE(handler.EndReceived());
    EXPECT_EQ(size, handler.BytesReceived());
    EXPECT_NE(std::string::npos, nginx.AccessLog().find("\"bytes=" + std::to_string(blocks * 10000) + "-\" 206 9120"));
    EXPECT_EQ(std::to_string(size) + "\n", RunCommand("stat -c %s '" + (job / "1") + "'").output);
    EXPECT_EQ(marker, RunCommand("tail -c 100 '" + (job / "1") + "' | head -c " + std::to_string(marker.size())).output);
    EXPECT_EQ(std::string(4, '\xff'), testsupport::ReadWholeFile(job / "lengths"));
}

}  // namespace

namespace {

// The side files are read through the file layer's seam: a read or a stat
// that fails there counts as a partial file that verifies nothing.
int gFailingPReadsLeft = 0;

ssize_t FailingPRead(int fd, void* buffer, size_t count, off_t offset) {
    if (gFailingPReadsLeft > 0 && --gFailingPReadsLeft == 0) {
        errno = EIO;
        return -1;
    }
    return FileSystemCalls::Real().PRead(fd, buffer, count, offset);
}

TEST(HttpRestartableSideFilesTest, ReadsThroughTheFileLayersSeam) {
    InitializeOpenSSL(false);
    TempDir dir;
    const std::string bytes = SourceBytes(35000);
    testsupport::WriteWholeFile(dir / "1_hash", HashSideFile(bytes, 3));
    testsupport::WriteWholeFile(dir / "1_tmp", bytes);
    const FileLocation hashes((dir / "1_hash").c_str());
    const FileLocation partial((dir / "1_tmp").c_str());
    EXPECT_EQ(HttpRestartableHandler::VerifiedBlocks(hashes, partial), 3u);

    FileSystemCallsOverride calls;
    calls.Calls().PRead = &FailingPRead;
    // The tag, then record and block of each step: the nth read fails.
    const struct {
        int failingRead;
        uint64_t verified;
    } rows[] = {{1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 2}, {8, 3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.failingRead);
        gFailingPReadsLeft = row.failingRead;
        EXPECT_EQ(HttpRestartableHandler::VerifiedBlocks(hashes, partial), row.verified);
    }
}

}  // namespace
