// The readers of multipart/signed bodies that verify nothing: the events of
// MultipartSignedSplitter (signed part, signature parts, their byte ranges,
// the "micalg" set) for messages made by `openssl smime -sign` and by hand,
// the same at every split of the input, the signature ignorer, and the
// start-up path that reads a signed masthead's header before OpenSSL is set
// up.
#include <gtest/gtest.h>

#include <string>

#include "crypto/TestPKI.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/streams/LineMaker.h"
#include "formats/mime/MessageMaker.h"
#include "crypto/signed/MultipartSignedSignatureIgnorer.h"
#include "crypto/signed/MultipartSignedSplitter.h"
#include "crypto/signed/ReadUnverifiedSignedContent.h"
#include "crypto/signed/SignedMessageMaker.h"
#include "runtime/files/FileErrors.h"

namespace {

using cryptotest::TestPKI;

// Writes every line event of one part into a shared log.
class PartLog : public LineReceiver {
public:
    PartLog(std::string& log, const char* name) : m_log(&log), m_name(name) {}
    void Start(uint32_t position) override { *m_log += std::string(m_name) + "@" + std::to_string(position) + "{"; }
    void Receive(ConstData text) override { m_log->append(reinterpret_cast<const char*>(text.Start()), text.Length()); }
    void ReceiveLineBreak(Range<uint32_t>) override { *m_log += "|"; }
    void ReceiveEnd(uint32_t position) override { *m_log += "}@" + std::to_string(position) + " "; }

private:
    std::string* m_log;
    const char* m_name;
};

// The whole body as one log: "start@p", each part, the micalg set, "end@p".
class EventLog : public MultipartSignedReceiver {
public:
    void Start(uint32_t position) override { log += "start@" + std::to_string(position) + " "; }
    LineReceiver& StartSignedPart(HashAlgorithmSet algorithms) override {
        log += "micalg=" + std::to_string(algorithms) + " ";
        return m_signed;
    }
    LineReceiver& StartSignaturePart() override { return m_signature; }
    void ReceiveEnd(uint32_t position) override { log += "end@" + std::to_string(position); }

    std::string log;

private:
    PartLog m_signed{log, "signed"};
    PartLog m_signature{log, "signature"};
};

// The log of the message fed whole, or in two pieces cut at cut.
std::string Events(const std::string& message, size_t cut = std::string::npos) {
    EventLog events;
    MultipartSignedSplitter splitter;
    MessageMaker parser;
    LineMaker lines;
    DataReceiver& head = lines(parser(splitter(events)));
    const ConstData bytes(message);
    head.Start();
    if (cut >= message.size()) {
        head.Receive(bytes);
    } else {
        head.Receive(bytes.Sub(0, static_cast<uint32_t>(cut)));
        head.Receive(bytes.From(static_cast<uint32_t>(cut)));
    }
    head.ReceiveEnd();
    return events.log;
}

std::string Pos(size_t position) { return std::to_string(position); }

const std::string cHandMade =
    "Content-Type: multipart/signed; protocol=\"application/x-pkcs7-signature\";\n"
    " micalg=\"rsa-md5,sha1\"; boundary=\"b\"\n"
    "\n"
    "preamble\n"
    "--b\n"
    "Content-Type: text/plain\n"
    "\n"
    "hello\n"
    "--b\n"
    "Content-Type: application/x-pkcs7-signature\n"
    "\n"
    "AAAA\n"
    "--b\n"
    "Content-Type: application/octet-stream\n"
    "\n"
    "x\n"
    "--b--\n"
    "epilogue\n";

TEST(MultipartSignedTest, PartsAndTheirRanges) {
    const std::string& m = cHandMade;
    const size_t body = m.find("\n\n") + 2;
    const size_t first = m.find("--b\n") + 4;
    const size_t second = m.find("\n--b\n", first);
    const size_t third = m.find("\n--b\n", second + 1);
    const size_t closing = m.find("\n--b--");
    const std::string expected = "start@" + Pos(body) + " micalg=3 signed@" + Pos(first) +
                                 "{Content-Type: text/plain||hello}@" + Pos(second) + " signature@" + Pos(second + 5) +
                                 "{Content-Type: application/x-pkcs7-signature||AAAA}@" + Pos(third) +
                                 " signature@" + Pos(third + 5) + "{Content-Type: application/octet-stream||x}@" +
                                 Pos(closing) + " end@" + Pos(m.size());
    EXPECT_EQ(Events(m), expected);
    for (size_t cut = 0; cut <= m.size(); ++cut) {
        SCOPED_TRACE(cut);
        ASSERT_EQ(Events(m, cut), expected);
    }
}

TEST(MultipartSignedTest, MicalgAndContentTypes) {
    const std::string tail = "\n\n--b\nsigned\n--b--\n";
    struct Row {
        const char* name;
        std::string contentType;
        std::string expected;  // the log, or the class name of what is thrown
    };
    const Row rows[] = {
        {"quoted list", "multipart/signed; micalg=\"rsa-md5,sha1\"; boundary=b", "micalg=3"},
        {"unquoted list: the comma ends the atom", "multipart/signed; micalg=rsa-md5,sha1; boundary=b", "micalg=1"},
        {"sha1", "Multipart/Signed; boundary=\"b\"; micalg=sha1", "micalg=2"},
        {"no micalg", "multipart/signed; boundary=b", "micalg=0"},
        {"unlisted micalg", "multipart/signed; micalg=sha-256; boundary=b", "micalg=0"},
        {"plain multipart", "multipart/mixed; boundary=b", "NotASignedMessage"},
        {"text", "text/plain", "NotASignedMessage"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string message = "Content-Type: " + row.contentType + tail;
        try {
            const std::string log = Events(message);
            EXPECT_NE(log.find(row.expected + " signed@"), std::string::npos) << log;
            EXPECT_NE(log.find("{signed}@"), std::string::npos) << log;
        } catch (const NoVerifiedSignature& refused) {  // NotASignedMessage is one
            EXPECT_EQ(std::string(refused.what()), row.expected);
        }
    }
    // A micalg token of more than 20 bytes is refused, never cut.
    EXPECT_THROW(Events("Content-Type: multipart/signed; micalg=rsa-sha1-and-twenty-more; boundary=b" + tail),
                 DataOverflow);
    // No content-type at all: text/plain.
    EXPECT_THROW(Events("Subject: x\n\nhello\n"), NotASignedMessage);
}

// Collects the signed part as a message: header fields and body lines.
class ContentMessage : public MessageReceiver {
public:
    class Text : public DataReceiver {
    public:
        explicit Text(std::string& out) : m_out(&out) {}
        using DataReceiver::Receive;
        void Receive(ConstData data) override { m_out->append(reinterpret_cast<const char*>(data.Start()), data.Length()); }

    private:
        std::string* m_out;
    };
    class Lines : public LineReceiver {
    public:
        explicit Lines(std::string& out) : m_out(&out) {}
        void Receive(ConstData data) override { m_out->append(reinterpret_cast<const char*>(data.Start()), data.Length()); }
        void ReceiveLineBreak(Range<uint32_t>) override { *m_out += "\n"; }

    private:
        std::string* m_out;
    };

    void Start(uint32_t) override {
        fields.clear();
        body.clear();
    }
    DataReceiver& StartField(uint32_t, ConstData name) override {
        fields += std::string(reinterpret_cast<const char*>(name.Start()), name.Length()) + "=";
        return m_field;
    }
    void EndField(uint32_t) override { fields += ";"; }
    LineReceiver& StartBody(uint32_t) override { return m_body; }

    std::string fields, body;

private:
    Text m_field{fields};
    Lines m_body{body};
};

class MultipartSignedOpenSSLTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitializeOpenSSL(false);
        pki = new TestPKI();
        pki->SelfSigned("root", "/CN=Masthead Root");
        pki->Issue("signer", "/CN=Masthead Signer", "root", cryptotest::cLeaf, 30);
        testsupport::WriteWholeFile(pki->Path("masthead.txt"),
                                    "Content-Type: multipart/mixed; boundary=inner\n"
                                    "x-ziv-require-fips-cryptography: 1\n"
                                    "\n--inner\n\nsite body\n--inner--\n");
        pki->Run("openssl smime -sign -md sha1 -in masthead.txt -signer signer.pem -inkey signer.key -out masthead.eml");
    }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }
    static std::string File(const std::string& name) { return testsupport::ReadWholeFile(pki->Path(name)); }
    static FileLocation Location(const std::string& name) {
        return FileLocation(pki->Path(name).c_str());
    }

    static TestPKI* pki;
};

TestPKI* MultipartSignedOpenSSLTest::pki = nullptr;

TEST_F(MultipartSignedOpenSSLTest, OpenSSLMessageSplitsAsTheSignedReaderReadsIt) {
    const std::string message = File("masthead.eml");
    const std::string log = Events(message);
    // One signed part, one signature part, SHA-1 named.
    EXPECT_NE(log.find("micalg=2 signed@"), std::string::npos) << log;
    EXPECT_EQ(log.find("signature@"), log.rfind("signature@")) << log;
    EXPECT_NE(log.find("signature@"), std::string::npos) << log;
    EXPECT_NE(log.find("{Content-Type: application/x-pkcs7-signature; name=\"smime.p7s\"|"), std::string::npos) << log;

    // The signed part through the ignorer has exactly the lines that the
    // verifying reader passes on.
    std::string ignored;
    PartLog ignoredLog(ignored, "part");
    MultipartSignedSignatureIgnorer ignorer;
    MultipartSignedSplitter splitter;
    MessageMaker parser;
    LineMaker lines;
    StartReceiveAndEnd(lines(parser(splitter(ignorer(ignoredLog)))), ConstData(message));
    std::string verified;
    PartLog verifiedLog(verified, "part");
    SignatureSet set;
    SignedMessageMaker reader;
    StartReceiveAndEnd(lines(parser(reader(verifiedLog, set))), ConstData(message));
    EXPECT_EQ(ignored, verified);
    EXPECT_EQ(set.VerifiedCount(), 1u);
    EXPECT_NE(ignored.find("x-ziv-require-fips-cryptography: 1|"), std::string::npos) << ignored;
}

TEST_F(MultipartSignedOpenSSLTest, StartUpReadsTheSignedHeaderWithoutVerifying) {
    ContentMessage content;
    ReadUnverifiedSignedContent(Location("masthead.eml"), content);
    EXPECT_NE(content.fields.find("x-ziv-require-fips-cryptography=1;"), std::string::npos) << content.fields;
    // openssl signs the file's last line break too: the part ends in an empty line.
    EXPECT_EQ(content.body, "--inner\n\nsite body\n--inner--\n");

    // Nothing is verified: a changed byte of the signed part still reads.
    std::string changed = File("masthead.eml");
    changed[changed.find("site body")] = 'S';
    testsupport::WriteWholeFile(pki->Path("changed.eml"), changed);
    ReadUnverifiedSignedContent(Location("changed.eml"), content);
    EXPECT_EQ(content.body, "--inner\n\nSite body\n--inner--\n");

    EXPECT_THROW(ReadUnverifiedSignedContent(Location("masthead.txt"), content), NotASignedMessage);
    EXPECT_THROW(ReadUnverifiedSignedContent(Location("missing.eml"), content), FileIOError);
}

}  // namespace
