// The resumable download handler's check of the body's length against the
// file's full length, through HttpGet against our own misbehaving server
// (tests/transport/restartable_body_server.py): a body that ends short or
// runs long, or a range whose Content-Length is not its own, is refused
// before anything gets the target's name, the side files stay as they were
// and a following attempt against nginx resumes from them and installs the
// source's bytes. The good answer shapes still install the file.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "crypto/openssl/OpenSSLSetup.h"
#include "foundation/errors/DebuggableException.h"
#include "support/HttpTestPeers.h"
#include "support/PeerProcess.h"
#include "support/TestSupport.h"
#include "transport/http/messages/AuthenticationHandler.h"
#include "transport/http/downloads/HttpGet.h"
#include "transport/http/downloads/HttpHandlerErrors.h"
#include "transport/http/downloads/HttpRestartableHandler.h"

namespace {

using testsupport::RunCommand;
using testsupport::TempDir;

constexpr size_t cFileSize = 100000;
constexpr size_t cBlock = 10000;

std::string SourceBytes(size_t size) {
    std::mt19937 random(11);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// SHA-1 of bytes by the sha1sum command, 40 lower-case hex digits.
std::string Sha1Of(const std::string& bytes) {
    TempDir dir;
    testsupport::WriteWholeFile(dir / "bytes", bytes);
    return RunCommand("sha1sum '" + (dir / "bytes") + "'").output.substr(0, 40);
}

// The hash side file recording the first blocks of bytes.
std::string HashSideFile(const std::string& bytes, size_t blocks) {
    std::string file = "hash1.0" + std::string(33, '\0');
    for (size_t k = 0; k < blocks; ++k) file += Sha1Of(bytes.substr(k * cBlock, cBlock));
    return file;
}

// Whole files compared without printing 100000 bytes: their lengths and the
// first offset where they differ.
::testing::AssertionResult SameBytes(const std::string& expected, const std::string& actual) {
    if (expected == actual) return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    return ::testing::AssertionFailure() << "expected " << expected.size() << " bytes, got " << actual.size()
                                         << ", first difference at " << at;
}

// How many descriptors of this process are open on path.
int DescriptorsOpenOn(const std::string& path) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code ignored;
        if (std::filesystem::read_symlink(entry.path(), ignored) == path) ++count;
    }
    return count;
}

// restartable_body_server.py serving one file, stopped with the object.
class BodyServer {
public:
    explicit BodyServer(const std::string& file) {
        const std::vector<std::string> argv{ZIV_PYTHON,
                                            std::string(ZIV_TEST_SOURCE_DIR) + "/transport/restartable_body_server.py",
                                            "--file", file, "--log", m_dir / "requests.log"};
        m_process = std::make_unique<testsupport::PeerProcess>(argv, true);
        const std::string& line = m_process->FirstLine();
        if (line.rfind("PORT ", 0) != 0) throw std::runtime_error("body server said: " + line);
        m_port = std::stoi(line.substr(5));
    }
    std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    // Each request so far: its path and its Range header's value.
    std::vector<std::pair<std::string, std::string>> Log() const {
        std::vector<std::pair<std::string, std::string>> entries;
        std::ifstream in(m_dir / "requests.log");
        for (std::string line; std::getline(in, line);) {
            const size_t tab = line.find('\t');
            entries.emplace_back(line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1));
        }
        return entries;
    }

private:
    TempDir m_dir;
    std::unique_ptr<testsupport::PeerProcess> m_process;
    int m_port = 0;
};

class HttpRestartableBodyLengthTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        signal(SIGPIPE, SIG_IGN);
        InitializeOpenSSL(false);
    }
    HttpRestartableBodyLengthTest()
        : m_source(SourceBytes(cFileSize)),
          m_sourceFile(WrittenSource(m_served, m_source)),
          m_nginx(m_served.Path()),
          m_server(m_sourceFile) {}

    static std::string WrittenSource(const TempDir& dir, const std::string& bytes) {
        testsupport::WriteWholeFile(dir / "file.bin", bytes);
        return dir / "file.bin";
    }
    void Prepare(const std::string& url, unsigned long index) {
        m_handler.Set(m_info, url.c_str(), FileLocation(m_job.Path().c_str()), index, 0, "", false, 0, 0, 0);
    }
    // The class name of what the GET threw ("" when nothing).
    std::string GetAndName() {
        try {
            HttpGet(m_handler, m_credentials, TimeInterval::Seconds(10));
        } catch (const DebuggableException& thrown) {
            return thrown.what();
        }
        return "";
    }
    std::string Job(unsigned long index, const char* suffix = "") const {
        return m_job / (std::to_string(index) + suffix);
    }
    // Leaves a partial file of 35000 source bytes whose three complete
    // blocks are recorded: an attempt resumes at 30000.
    void SeedPartial(unsigned long index) {
        testsupport::WriteWholeFile(Job(index, "_tmp"), m_source.substr(0, 35000));
        testsupport::WriteWholeFile(Job(index, "_hash"), HashSideFile(m_source, 3));
    }

    std::string m_source;
    TempDir m_served;
    std::string m_sourceFile;
    TempDir m_job;
    testsupport::NginxServer m_nginx;
    BodyServer m_server;
    DownloadFileInfo m_info;  // no SHA-1 in any case: only the length can tell
    AuthenticationHandler m_credentials;
    HttpRestartableHandler m_handler;
};

TEST_F(HttpRestartableBodyLengthTest, RefusedAnswerKeepsTheSideFilesAndTheNextAttemptResumes) {
    struct Case {
        const char* name;
        const char* path;
        const char* sizeText;
        bool seeded;          // a partial file with three verified blocks lies there
        const char* thrown;   // the refusal's class
        size_t keptBytes;     // the partial file's length after the refusal
        size_t keptRecords;   // the records of the hash side file after it
    };
    const Case cases[] = {
        // 206 "bytes 0-99999/100000" without Content-Length, closed after
        // 60000 bytes; nothing but the range's total tells the length.
        {"range total, cut short", "/range-cut", "", false, "HttpRestartableIncompleteBody", 60000, 6},
        // 200 without a length, closed after 60000 of the expected 100000.
        {"expected size, cut short", "/whole-cut", "100000", false, "HttpRestartableIncompleteBody", 60000, 6},
        // A resumed 206 "bytes 30000-99999/100000" with Content-Length 10.
        {"resumed range, length not its own", "/range-badlength", "100000", true,
         "HttpRestartableBadRangeSpecifier", 35000, 3},
        {"resumed range, length not its own, no expected size", "/range-badlength", "", true,
         "HttpRestartableBadRangeSpecifier", 35000, 3},
    };
    unsigned long index = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++index;
        m_info.m_size = c.sizeText;
        if (c.seeded) SeedPartial(index);
        const uint64_t resumeFrom = c.seeded ? 30000 : 0;

        Prepare(m_server.URL(c.path), index);
        ASSERT_TRUE(m_handler.NeedToReceive());
        ASSERT_EQ(resumeFrom, m_handler.BytesReceived());
        EXPECT_EQ(c.thrown, GetAndName());
        EXPECT_FALSE(testsupport::PathExists(Job(index)));
        EXPECT_EQ(0, DescriptorsOpenOn(Job(index, "_tmp")));
        EXPECT_EQ(0, DescriptorsOpenOn(Job(index, "_hash")));
        EXPECT_TRUE(SameBytes(m_source.substr(0, c.keptBytes), testsupport::ReadWholeFile(Job(index, "_tmp"))));
        EXPECT_TRUE(SameBytes(HashSideFile(m_source, c.keptRecords), testsupport::ReadWholeFile(Job(index, "_hash"))));
        ASSERT_FALSE(m_server.Log().empty());
        EXPECT_EQ(std::make_pair(std::string(c.path), "bytes=" + std::to_string(resumeFrom) + "-"),
                  m_server.Log().back());

        // A complete answer resumes behind the last verified block.
        const uint64_t resumeAt = c.keptRecords * cBlock;
        Prepare(m_nginx.URL("/file.bin"), index);
        if (!m_handler.NeedToReceive()) {
            ADD_FAILURE() << "the refused answer was taken as the file";
            continue;
        }
        EXPECT_EQ(resumeAt, m_handler.BytesReceived());
        EXPECT_EQ("", GetAndName());
        EXPECT_TRUE(m_handler.EndReceived());
        EXPECT_TRUE(SameBytes(m_source, testsupport::ReadWholeFile(Job(index))));
        EXPECT_EQ(Sha1Of(m_source), RunCommand("sha1sum '" + Job(index) + "'").output.substr(0, 40));
        EXPECT_FALSE(testsupport::PathExists(Job(index, "_tmp")));
        EXPECT_FALSE(testsupport::PathExists(Job(index, "_hash")));
        EXPECT_NE(std::string::npos,
                  m_nginx.AccessLog().find("\"bytes=" + std::to_string(resumeAt) + "-\" 206"));
    }
}

// 206 to the end without Content-Length, then 5000 bytes more than the file
// has: refused, and the chunk that ran past the end is not stored, so what
// lies in the side files is a verified prefix of the file.
TEST_F(HttpRestartableBodyLengthTest, BodyPastTheFilesEndIsRefused) {
    const char* const sizes[] = {"", "100000"};
    unsigned long index = 20;
    for (const char* size : sizes) {
        SCOPED_TRACE(size);
        ++index;
        m_info.m_size = size;
        Prepare(m_server.URL("/range-long"), index);
        ASSERT_TRUE(m_handler.NeedToReceive());
        EXPECT_EQ("HttpRestartableIncompleteBody", GetAndName());
        EXPECT_FALSE(testsupport::PathExists(Job(index)));
        EXPECT_EQ(0, DescriptorsOpenOn(Job(index, "_tmp")));
        EXPECT_EQ(0, DescriptorsOpenOn(Job(index, "_hash")));
        const std::string kept = testsupport::ReadWholeFile(Job(index, "_tmp"));
        ASSERT_LE(kept.size(), cFileSize);
        EXPECT_TRUE(SameBytes(m_source.substr(0, kept.size()), kept));
        EXPECT_TRUE(SameBytes(HashSideFile(m_source, kept.size() / cBlock), testsupport::ReadWholeFile(Job(index, "_hash"))));
    }
}

TEST_F(HttpRestartableBodyLengthTest, CompleteAnswersAreInstalled) {
    struct Case {
        const char* path;
        const char* sizeText;
        bool seeded;
    };
    const Case cases[] = {
        {"/whole", "100000", false},         {"/whole", "", false},
        {"/whole-nolength", "100000", false}, {"/whole-nolength", "", false},
        {"/whole", "100000", true},          {"/range", "100000", false},
        {"/range", "100000", true},          {"/range", "", true},
        {"/range-nolength", "100000", true}, {"/range-nolength", "", true},
    };
    unsigned long index = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " size '" + c.sizeText + (c.seeded ? "' resumed" : "'"));
        ++index;
        m_info.m_size = c.sizeText;
        if (c.seeded) SeedPartial(index);
        Prepare(m_server.URL(c.path), index);
        ASSERT_TRUE(m_handler.NeedToReceive());
        EXPECT_EQ(c.seeded ? 30000u : 0u, m_handler.BytesReceived());
        EXPECT_EQ("", GetAndName());
        EXPECT_TRUE(m_handler.EndReceived());
        EXPECT_EQ(cFileSize, m_handler.BytesReceived());
        EXPECT_TRUE(SameBytes(m_source, testsupport::ReadWholeFile(Job(index))));
        EXPECT_FALSE(testsupport::PathExists(Job(index, "_tmp")));
        EXPECT_FALSE(testsupport::PathExists(Job(index, "_hash")));
    }
}

// The header check: a Content-Length must be the range's own length, and a
// range's first byte may not lie behind its last.
TEST(HttpRestartableRangeLengthTest, ContentLengthIsTheRangesLength) {
    struct Case {
        const char* range;
        uint64_t resumeAt;
        bool lengthKnown;
        uint64_t contentLength;
        bool accepted;
    };
    const Case cases[] = {
        {"bytes 30000-99999/100000", 30000, true, 70000, true},
        {"bytes 30000-99999/100000", 30000, false, 0, true},
        {"bytes 30000-99999/100000", 30000, true, 10, false},
        {"bytes 30000-99999/100000", 30000, true, 69999, false},
        {"bytes 30000-99999/100000", 30000, true, 70001, false},
        {"bytes 30000-99999/100000", 30000, true, 0, false},
        {"bytes 0-99999/100000", 0, true, 100000, true},
        {"bytes 0-99999/100000", 0, true, 60000, false},
        {"bytes 99999-99999/100000", 99999, true, 1, true},
        // 64 bits: the last 9120 bytes of a 5 GiB file.
        {"bytes 5368700000-5368709119/5368709120", 5368700000, true, 9120, true},
        {"bytes 5368700000-5368709119/5368709120", 5368700000, true, 9120 + (uint64_t{1} << 32), false},
        // The first byte behind the last: the range is empty or reversed.
        {"bytes 500-499/500", 500, false, 0, false},
        {"bytes 500-499/500", 500, true, 0, false},
        {"bytes 900-499/500", 900, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.range) + " length " + (c.lengthKnown ? std::to_string(c.contentLength) : "none"));
        const std::string block = std::string("http/1.1 206\r\ncontent-range: ") + c.range + "\r\n";
        uint64_t offset = c.resumeAt;
        bool accepted = true;
        try {
            HttpRestartableHandler::CheckResponse(206, block.c_str(), "", c.lengthKnown, c.contentLength, offset);
        } catch (const HttpRestartableBadRangeSpecifier&) {
            accepted = false;
        }
        EXPECT_EQ(c.accepted, accepted);
        EXPECT_EQ(c.resumeAt, offset);
    }
}

}  // namespace
