// Signed messages and the MIME nesting limit: the signed-message readers
// open the signed message and its signed part and nothing below, so a
// signed part that nests multiparts exactly cMaxMIMENesting levels deep,
// one level more, or 20,000 levels deep is verified and delivered whole, in
// time linear in its size. A MIME reader behind them that opens the nested
// levels (MessagePartMaker, through ReadUnverifiedSignedContent) reads the
// nest at the limit and refuses the deeper ones with MIMENestingTooDeep.
// The nests are written by Python's email generator
// (tests/oracles/nested_mime.py) and, for 20,000 levels, by a writer here;
// the messages are signed by `openssl smime -sign -md sha1`.
#include <gtest/gtest.h>

#include <string>

#include "crypto/ChainOfTwoPolicy.h"
#include "crypto/TestPKI.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/signed/ReadUnverifiedSignedContent.h"
#include "crypto/signed/SignedMessageMaker.h"
#include "crypto/trust/signatures/SignatureSet.h"
#include "foundation/streams/LineMaker.h"
#include "formats/mime/DigestSplitterFactory.h"
#include "formats/mime/MIMENestingTooDeep.h"
#include "formats/mime/MessageMaker.h"
#include "formats/mime/MessagePartMaker.h"
#include "support/NestedMime.h"
#include "support/TestSupport.h"

namespace {

using cryptotest::TestPKI;

using TestPolicy = cryptotest::ChainOfTwoPolicy;

// Counts the lines of the signed part.
class LineCount : public LineReceiver {
public:
    void Start(uint32_t) override { breaks = 0; }
    void Receive(ConstData) override {}
    void ReceiveLineBreak(Range<uint32_t>) override { ++breaks; }
    size_t breaks = 0;
};

// Descends into every multipart; counts the entities that start.
class NestingWalker : public MessagePartReceiver {
public:
    void Start(uint32_t) override { ++entities; }
    LineReceiver& StartBody(uint32_t) override { return LineReceiver::ignore; }
    void ReceiveEnd(uint32_t) override {}
    bool RecurseStartBody(uint32_t, MIMEType& type) override { return type.IsMultipart(); }
    void RecurseEnd(uint32_t, MIMEType&) override {}
    MessageSplitterFactory& SplitterFactory(MIMEType&) override { return m_factory; }
    MIMEType DefaultPartType(MIMEType) override { return MIMEType(MIMEType::cTextPlain); }
    uint32_t entities = 0;

private:
    DigestSplitterFactory m_factory;
};


// levels - 1 multipart/mixed headers, each opening its only part, and a
// text/plain leaf.
std::string NestedMixed(uint32_t levels) {
    return testsupport::NestedMultipartHeads("mixed", levels) + testsupport::cTextLeaf;
}

size_t Lines(const std::string& text) {
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

class SignedNesting : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitializeOpenSSL(false);
        pki = new TestPKI();
        pki->SelfSigned("root", "/CN=Nesting Root");
        pki->Issue("signer", "/CN=Nesting Signer", "root", cryptotest::cLeaf, 30);
    }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }
    void SetUp() override {
        AutoX509 root = pki->Load("root");
        policy.AddTrustedCertificate(root);
    }

    static std::string Signed(const std::string& content) {
        testsupport::WriteWholeFile(pki->Path("nest.txt"), content);
        pki->Run("openssl smime -sign -md sha1 -in nest.txt -signer signer.pem -inkey signer.key -out nest.eml");
        return pki->Path("nest.eml");
    }

    static TestPKI* pki;
    TestPolicy policy;
};

TestPKI* SignedNesting::pki = nullptr;

TEST_F(SignedNesting, TheSignedReadersOpenOneLevelAndReadersBehindThemTheLimit) {
    const struct {
        const char* name;
        std::string content;
        bool refusedBehind;
    } rows[] = {
        {"at the limit", testsupport::NestedByPython("mixed", cMaxMIMENesting), false},
        {"one level past", testsupport::NestedByPython("mixed", cMaxMIMENesting + 1), true},
        {"20,000 levels", NestedMixed(20000), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = Signed(row.content);

        SignatureSet set;
        SignedMessageMaker reader;
        MessageMaker parser;
        LineMaker lines;
        LineCount content;
        ASSERT_NO_THROW(
            StartReceiveAndEnd(lines(parser(reader(content, set))), ConstData(testsupport::ReadWholeFile(path))));
        EXPECT_NO_THROW({
            set.AuthorizeSigners(policy);
            set.ThrowAuthorizationError();
        });
        // Every line of the content with its break (openssl writes one more
        // before the delimiter, which belongs to the delimiter).
        EXPECT_EQ(content.breaks, Lines(row.content));

        NestingWalker walker;
        MessagePartMaker parts(walker);
        if (row.refusedBehind) {
            EXPECT_THROW(ReadUnverifiedSignedContent(FileLocation(path.c_str()), parts), MIMENestingTooDeep);
            EXPECT_EQ(walker.entities, cMaxMIMENesting);
            continue;
        }
        ASSERT_NO_THROW(ReadUnverifiedSignedContent(FileLocation(path.c_str()), parts));
        EXPECT_EQ(walker.entities, cMaxMIMENesting);
    }
}

}  // namespace
