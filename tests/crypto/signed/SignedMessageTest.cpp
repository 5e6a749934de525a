// Signed messages made by `openssl smime -sign -md sha1` (multipart/signed,
// base64 x-pkcs7-signature) read, verified and authorized under a test
// policy; damaged, unsigned and untrusted variants, and further signature
// parts beside the good one (broken, of another type, undecodable); and the
// canonical digest of the signed part checked against `openssl dgst -sha1`.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypto/ChainOfTwoPolicy.h"
#include "crypto/TestPKI.h"
#include "crypto/openssl/OpenSSLError.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/trust/signatures/SignatureSet.h"
#include "crypto/trust/signatures/X509RevocationStore.h"
#include "foundation/streams/LineMaker.h"
#include "crypto/signed/HashSet.h"
#include "formats/mime/MultipartSplitter.h"
#include "crypto/signed/SignatureSplitter.h"
#include "crypto/signed/ReadActionFile.h"
#include "crypto/signed/SignatureRemover.h"
#include "crypto/signed/SignedMessageMaker.h"

namespace {

using cryptotest::TestPKI;

using TestPolicy = cryptotest::ChainOfTwoPolicy;

// Collects the lines of the signed part with "\n" for each break.
class ContentText : public LineReceiver {
public:
    // Outcome hands the same ContentText to one message after another, so a new part has to wipe
    // what the last one left.
    void Start(uint32_t) override { text.clear(); }
    void Receive(ConstData data) override { text.append(reinterpret_cast<const char*>(data.Start()), data.Length()); }
    void ReceiveLineBreak(Range<uint32_t>) override { text += "\n"; }
    std::string text;
};

// Drops a CR only when an LF follows, so a lone CR stays: "a\r\nb\rc" becomes "a\nb\rc".
std::string LFOnly(std::string text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

class SignedMessageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitializeOpenSSL(false);
        pki = new TestPKI();
        pki->SelfSigned("root", "/CN=Message Root");
        pki->Issue("signer", "/CN=Message Signer", "root", cryptotest::cLeaf, 20);
        // This root is never given to the policy, so the stranger's message carries a sound
        // signature whose signer must still be refused.
        pki->SelfSigned("stranger_root", "/CN=Stranger Root");
        pki->Issue("stranger", "/CN=Stranger", "stranger_root", cryptotest::cLeaf, 21);
        // The text carries its own MIME header, which becomes the header of the signed part. The
        // same file, read unsigned, later serves as a message that is not multipart/signed.
        testsupport::WriteWholeFile(pki->Path("body.txt"), "Content-Type: text/plain\n\nhello\nsecond line\n");
        for (const char* who : {"signer", "stranger"}) {
            const std::string name = who;
            // Without -nodetach, smime -sign writes the content in clear as the first part and the
            // detached signature as the second, the layout the cuts in the tests below depend on.
            pki->Run("openssl smime -sign -md sha1 -in body.txt -signer " + name + ".pem -inkey " + name +
                     ".key -out " + name + ".eml");
        }
    }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }
    void SetUp() override {
        AutoX509 root = pki->Load("root");
        policy.AddTrustedCertificate(root);
    }
    static std::string File(const std::string& name) { return testsupport::ReadWholeFile(pki->Path(name)); }

    // "" when authorized, else what() of the refusal.
    std::string Outcome(const std::string& message) {
        SignatureSet set;
        SignedMessageMaker reader;
        MessageMaker parser;
        LineMaker lines;
        try {
            // Each call in parentheses names the next receiver: the lines feed the MIME parser,
            // the parser feeds the signed-message reader, and the reader passes the signed part to
            // content and the signatures to set.
            StartReceiveAndEnd(lines(parser(reader(content, set))), ConstData(message));
            set.AuthorizeSigners(policy);
            set.ThrowAuthorizationError();
            return "";
        } catch (const NoAuthorizedSignature& refused) {
            // The table also expects NoVerifiedSignature and NotASignedMessage from here, so both
            // have to be catchable as NoAuthorizedSignature. An exception of another type leaves
            // the method and fails the test.
            return refused.what();
        }
    }

    static TestPKI* pki;
    TestPolicy policy;
    ContentText content;
};

TestPKI* SignedMessageTest::pki = nullptr;

TEST_F(SignedMessageTest, OpenSSLMessagesAndTheirDamage) {
    const std::string message = File("signer.eml");
    ASSERT_NE(message.find("micalg=\"sha1\""), std::string::npos) << message;
    const size_t body = message.find("hello");
    std::string changedContent = message;
    // "hello" becomes "jello": length and structure stay, so only the digest of the signed part
    // can disagree.
    changedContent[body] = 'j';
    // A base64 character near the end of the signature: the signature value's
    // last bytes change, the DER stays whole.
    const size_t signatureEnd = message.rfind("\n\n------");
    ASSERT_NE(signatureEnd, std::string::npos);
    std::string changedSignature = message;
    size_t at = signatureEnd - 8;
    while (changedSignature[at] == '\n' || changedSignature[at] == '\r') --at;
    // Taking 'B' when the character is already 'A' guarantees a real change. The position, at
    // least eight characters before the end of the base64 text, also stays clear of the "="
    // padding, which fills at most the last two.
    changedSignature[at] = changedSignature[at] == 'A' ? 'B' : 'A';
    // The boundary of the message, and the message cut after its first part.
    const size_t boundaryAt = message.find("boundary=\"") + 10;
    const std::string boundary = message.substr(boundaryAt, message.find('"', boundaryAt) - boundaryAt);
    // The inner find gives the delimiter that opens the signed part; starting two characters later
    // cannot match it again, so the outer find gives the one that opens the signature part.
    const size_t second = message.find("--" + boundary, message.find("--" + boundary) + 2);
    const std::string unsignedMessage = message.substr(0, second) + "--" + boundary + "--\n";

    // The signature part's own text, and the message with other signature
    // parts put before it.
    const size_t closing = message.find("--" + boundary + "--");
    // The slice starts with its own delimiter line and stops before the closing delimiter, so
    // slices can be put one after another and the message stays well formed.
    const std::string signaturePart = message.substr(second, closing - second);
    const auto withPartsBefore = [&](const std::string& parts) {
        return message.substr(0, second) + parts + message.substr(second);
    };
    std::string brokenPart = signaturePart;
    brokenPart[at - second] = changedSignature[at];
    std::string octetPart = signaturePart;
    // 29 is the length of the type name replaced. The signature bytes stay good, so the rows show
    // that the part's type decides whether it counts as a signature.
    octetPart.replace(octetPart.find("application/x-pkcs7-signature"), 29, "application/octet-stream");
    std::string upperCasePart = signaturePart;
    upperCasePart.replace(upperCasePart.find("base64"), 6, "BASE64");
    const std::string onlyPart = message.substr(0, second);

    // expected is matched as a prefix of the outcome, since a refusal's text can go on with its
    // cause in parentheses; cause is searched for anywhere in it, and an empty cause is not
    // checked.
    struct Row {
        const char* name;
        std::string message, expected, cause;
    };
    const Row rows[] = {
        {"verifies", message, "", ""},
        {"LF-only line breaks", LFOnly(message), "", ""},
        {"changed signed part", changedContent, "NoAuthorizedSignature (", "PKCS7SignatureVerifyFailed)"},
        {"changed signature", changedSignature, "NoAuthorizedSignature (", "PKCS7SignatureVerifyFailed)"},
        {"no signature part", unsignedMessage, "NoVerifiedSignature", ""},
        {"untrusted signer", File("stranger.eml"), "NoAuthorizedSignature (", ""},
        {"not multipart/signed", "Content-Type: text/plain\n\nhello\n", "NotASignedMessage", ""},
        {"a broken signature part before the good one", withPartsBefore(brokenPart), "", ""},
        {"an octet-stream part beside it", withPartsBefore(octetPart), "", ""},
        {"only an octet-stream part", onlyPart + octetPart + "--" + boundary + "--\n", "NoVerifiedSignature", ""},
        {"BASE64 in upper case is not decoded", onlyPart + upperCasePart + "--" + boundary + "--\n",
         "NoVerifiedSignature", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string outcome = Outcome(row.message);
        EXPECT_EQ(outcome.substr(0, row.expected.size()), row.expected) << outcome;
        // An empty prefix matches any outcome, so a row that must be authorized needs the whole
        // string compared.
        if (row.expected.empty()) {
            EXPECT_EQ(outcome, "");
        }
        if (!row.cause.empty()) {
            EXPECT_NE(outcome.find(row.cause), std::string::npos) << outcome;
        }
    }
    // The last row left its own text in content, so the good message is read once more before its
    // text is compared.
    Outcome(message);
    EXPECT_EQ(content.text, "Content-Type: text/plain\n\nhello\nsecond line\n");  // the break before the delimiter is not the part's
}

TEST_F(SignedMessageTest, CanonicalDigestAgreesWithOpenSSL) {
    const std::string message =
        "--b\nContent-Type: text/plain\n\nhello\n--b\nContent-Type: application/octet-stream\n\nx\n--b--\n";
    HashSet digests;
    ContentText text;
    SignatureSplitter splitter;
    MultipartSplitter parts;
    LineMaker lines;
    StartReceiveAndEnd(lines(parts(splitter(text, digests(cHashSHA1 | cHashMD5), LineReceiver::ignore), "b")),
                       ConstData(message));
    // The input has bare LF, yet the digest is expected over CR LF breaks, and without the break
    // before "--b", which belongs to the delimiter.
    const std::string canonical = "Content-Type: text/plain\r\n\r\nhello";
    testsupport::WriteWholeFile(pki->Path("part.txt"), canonical);
    const std::string sha1 = pki->Output("openssl dgst -sha1 -r part.txt");
    const std::string md5 = pki->Output("openssl dgst -md5 -r part.txt");
    // With -r, openssl puts the hex digest first on the line: 20 bytes of SHA-1 make 40
    // characters, 16 bytes of MD5 make 32.
    EXPECT_EQ(digests.SHA1()->Value().AsHexString(), sha1.substr(0, 40));
    EXPECT_EQ(digests.MD5()->Value().AsHexString(), md5.substr(0, 32));
    EXPECT_EQ(text.text, "Content-Type: text/plain\n\nhello");
}

TEST_F(SignedMessageTest, ActionFilesAndSignatureRemoval) {
    SignatureSet set;
    EXPECT_NO_THROW(ReadActionFile(FileLocation(pki->Path("signer.eml").c_str()), policy, set, nullptr));
    // The same set has already served the authorized message; the refusal here shows that the
    // earlier success does not carry over.
    EXPECT_THROW(ReadActionFile(FileLocation(pki->Path("stranger.eml").c_str()), policy, set, nullptr),
                 NoAuthorizedSignature);
    EXPECT_THROW(ReadActionFile(FileLocation(pki->Path("body.txt").c_str()), policy, set, nullptr), NotASignedMessage);

    ContentText first;
    SignatureRemover remover(first);
    MultipartSplitter parts;
    LineMaker lines;
    StartReceiveAndEnd(lines(parts(remover, "b")), ConstData("--b\nfirst\n--b\nsecond\n--b--\n"));
    EXPECT_EQ(first.text, "first");
}

// Keeps what reaches it, each run of lines as one piece apart from the lines.
class RunsAndLines : public LineReceiver {
public:
    void Receive(ConstData data) override { lines.append(reinterpret_cast<const char*>(data.Start()), data.Length()); }
    void ReceiveLineBreak(Range<uint32_t>) override { lines += "|"; }
    void ReceiveLines(ConstData run, uint32_t) override {
        runs.push_back(std::string(reinterpret_cast<const char*>(run.Start()), run.Length()));
    }
    std::string lines;
    std::vector<std::string> runs;
};

TEST(SignatureRemover, PassesTheFirstPartsRunsWholeAndDropsTheRest) {
    struct Case {
        const char* input;
        std::vector<std::string> runs;
        const char* lines;
    };
    const Case cases[] = {
        {"one\r\ntwo\r\n", {"one\r\ntwo\r\n"}, ""},
        {"one\ntwo\rthree\n", {"one\ntwo\rthree\n"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        RunsAndLines downstream;
        SignatureRemover remover(downstream);
        remover.Start(0);
        remover.ReceiveLines(ConstData(c.input), 0);
        remover.ReceiveEnd(static_cast<uint32_t>(std::strlen(c.input)));
        // The signature part after the content is dropped, runs and lines.
        remover.Start(100);
        remover.ReceiveLines(ConstData("signature\r\n"), 100);
        remover.Receive(ConstData("tail"));
        // 115 is the part's start, 100, plus the 11 bytes of the run and the 4 of "tail".
        remover.ReceiveEnd(115);
        EXPECT_EQ(downstream.runs, c.runs);
        EXPECT_EQ(downstream.lines, c.lines);
    }
}

}  // namespace
