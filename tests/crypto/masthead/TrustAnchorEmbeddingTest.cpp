// The build-time embedding of the masthead trust anchor: the CMake script
// that the configure step runs, run here on a DER certificate made by
// `openssl`, writes exactly its bytes; without a file it writes an empty
// anchor; a missing file stops the configuration. Also the start-up check
// of this build's own anchor.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "runtime/ClientConfigurationFixture.h"
#include "crypto/masthead/TavrelCertificate.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

using testsupport::ShellQuote;

// The script's exit status, and the bytes and length it wrote.
struct Embedded {
    int exitCode = -1;
    std::string bytes;
    long length = -1;
};

Embedded Embed(const testsupport::TempDir& dir, const std::string& der) {
    const std::string out = dir / "TrustAnchorDER.cpp";
    const testsupport::ProcessResult run = testsupport::RunCommand(
        "cmake -DZIV_TRUST_ANCHOR_DER=" + ShellQuote(der) + " -DZIV_TRUST_ANCHOR_SOURCE=" + ShellQuote(out) + " -P " +
        ShellQuote(std::string(ZIV_TEST_SOURCE_DIR) + "/../crypto/masthead/EmbedTrustAnchor.cmake") + " 2>&1");
    Embedded embedded;
    embedded.exitCode = run.exitCode;
    if (run.exitCode != 0 || !testsupport::PathExists(out)) return embedded;
    const std::string source = testsupport::ReadWholeFile(out);
    std::smatch length;
    if (std::regex_search(source, length, std::regex(R"(cTrustAnchorDERLength = (\d+);)"))) {
        embedded.length = std::stol(length[1]);
    }
    const std::regex byte(R"(0x([0-9a-f]{2}),)");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), byte); it != std::sregex_iterator(); ++it) {
        embedded.bytes += static_cast<char>(std::stoi((*it)[1], nullptr, 16));
    }
    return embedded;
}

TEST(TrustAnchorEmbeddingTest, TheDERFileIsEmbeddedByteForByte) {
    testsupport::TempDir dir;
    const std::string der = dir / "anchor.der";
    const testsupport::ProcessResult made = testsupport::RunCommand(
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + ShellQuote(dir / "k.pem") +
        " -subj /CN=Anchor -days 30 -outform DER -out " + ShellQuote(der) + " 2>&1");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const std::string expected = testsupport::ReadWholeFile(der);
    const Embedded embedded = Embed(dir, der);
    ASSERT_EQ(embedded.exitCode, 0);
    EXPECT_EQ(embedded.length, static_cast<long>(expected.size()));
    EXPECT_EQ(embedded.bytes, expected);
}

TEST(TrustAnchorEmbeddingTest, WithoutAFileThereIsNoAnchor) {
    testsupport::TempDir dir;
    const Embedded none = Embed(dir, "");
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.length, 0);
    EXPECT_NE(Embed(dir, dir / "missing.der").exitCode, 0);
    EXPECT_NE(Embed(dir, "/dev/null").exitCode, 0);  // an empty file is no anchor either
}

TEST(TrustAnchorEmbeddingTest, ThisBuildsAnchorDecodesOrIsAbsent) {
    // Test builds carry no anchor unless ZIV_TRUST_ANCHOR_DER was given;
    // either way the state is consistent and start-up can report it.
    if (!HasTrustAnchor()) {
        EXPECT_EQ(TavrelCertificate(), nullptr);
        EXPECT_TRUE(BuiltInTrustAnchorDER().IsEmpty());
        return;
    }
    ASSERT_NE(TavrelCertificate(), nullptr);
    EXPECT_EQ(TavrelCertificate(), TavrelCertificate());  // decoded once
    EXPECT_TRUE(LogTrustAnchorState());
}

TEST(TrustAnchorEmbeddingTest, StartUpLogsAMissingAnchor) {
    testsupport::TempDir dir;
    testconfig::ClientFileOverride clientFile{dir / "client.ini", testconfig::ClientFileOverride::Content::cEmpty};
    testsupport::StoragePathOverride storage{dir.Path()};
    testsupport::LogOverride clientLog;
    {
        TrustAnchorOverride none(nullptr);
        EXPECT_FALSE(LogTrustAnchorState());
    }
    Log::Close();
    const std::string log = testsupport::ReadWholeFile(LogDate(0).PathLocation().FullPathName());
    EXPECT_NE(log.find("No built-in masthead trust anchor: every masthead will be refused"), std::string::npos) << log;
}

}  // namespace
