// Detached signatures made by `openssl smime -sign -md sha1 -binary` verified
// against the SHA-1 of the signed bytes and authorized under a test policy:
// changed content, a changed signature, no signature, an untrusted signer, a
// revoked signer or intermediate, and CRLs carried in a signature. The edges
// of verification: a broken signature beside a good one, certificates found
// only among the contextual ones, a SHA-256 signer, expired and not yet valid
// signers with and without IgnoreTimeErrors, and a policy of another family.
#include <gtest/gtest.h>

#include <openssl/pkcs7.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "TestPKI.h"
#include "crypto/openssl/AutoPKCS7.h"
#include "crypto/openssl/AutoX509Stack.h"
#include "crypto/openssl/OpenSSLError.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/trust/SignatureSet.h"
#include "crypto/trust/X509RevocationStore.h"

namespace {

using cryptotest::TestPKI;

// Accepts every chain of at least two certificates.
class TestPolicy : public PKCS7SignaturePolicy {
public:
    void CheckAuthorization(const PKCS7SignaturePolicyParameter& parameter) const override {
        if (sk_X509_num(parameter.chain) < 2) throw FormatError();
    }
};

class SignatureSetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitializeOpenSSL(false);
        pki = new TestPKI();
        pki->SelfSigned("root", "/CN=Signing Root");
        pki->Issue("signer", "/CN=Content Signer", "root", cryptotest::cLeaf, 10);
        pki->Issue("revoked", "/CN=Revoked Signer", "root", cryptotest::cLeaf, 11);
        pki->SelfSigned("stranger_root", "/CN=Stranger Root");
        pki->Issue("stranger", "/CN=Stranger", "stranger_root", cryptotest::cLeaf, 12);
        pki->Issue("inter", "/CN=Signing Intermediate", "root", cryptotest::cCA, 13);
        pki->Issue("deep", "/CN=Deep Signer", "inter", cryptotest::cLeaf, 14);
        pki->IssueWithDates("expired", "/CN=Expired Signer", "root", cryptotest::cLeaf, TestPKI::TimeText(-864000),
                            TestPKI::TimeText(-86400));
        pki->IssueWithDates("early", "/CN=Early Signer", "root", cryptotest::cLeaf, TestPKI::TimeText(86400),
                            TestPKI::TimeText(864000));
        pki->MakeCRL("root_crl", "root", true, "revoked");
        pki->MakeCRL("stranger_crl", "stranger_root", true);
        pki->MakeCRL("inter_revoked_crl", "root", true, "inter");
        testsupport::WriteWholeFile(pki->Path("content"), "Content-Type: text/plain\r\n\r\nsigned text\r\n");
        for (const char* who : {"signer", "revoked", "stranger", "deep", "expired", "early"}) {
            const std::string name = who;
            pki->Run("openssl smime -sign -md sha1 -binary -in content -signer " + name + ".pem -inkey " + name +
                     ".key -outform DER -out " + name + ".p7s");
        }
        // Without certificates, and with a digest other than MD5 and SHA-1.
        pki->Run("openssl smime -sign -md sha1 -binary -nocerts -in content -signer signer.pem -inkey signer.key "
                 "-outform DER -out nocerts.p7s");
        pki->Run("openssl smime -sign -md sha256 -binary -in content -signer signer.pem -inkey signer.key "
                 "-outform DER -out sha256.p7s");
    }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }
    void SetUp() override {
        AutoX509 root = pki->Load("root");
        policy.AddTrustedCertificate(root);
        X509RevocationStore::The().Clear();
    }
    void TearDown() override { X509RevocationStore::The().Clear(); }

    static AutoPKCS7 Signature(const std::string& bytes) {
        const unsigned char* cursor = reinterpret_cast<const unsigned char*>(bytes.data());
        return AutoPKCS7(d2i_PKCS7(nullptr, &cursor, static_cast<long>(bytes.size())));
    }
    static std::string File(const std::string& name) { return testsupport::ReadWholeFile(pki->Path(name)); }

    // Verifies the signature over the content and authorizes it; "" when
    // authorized, else what() of what was thrown.
    std::string Outcome(SignatureSet& set, const std::string& content, const std::string& signature) {
        set.Clear();
        if (!signature.empty()) set.Add(Signature(signature));
        HashSet digests;
        DataReceiver& receiver = digests(cHashSHA1);
        receiver.Start();
        receiver.Receive(ConstData(content));
        receiver.ReceiveEnd();
        set.VerifySigners(digests);
        set.AuthorizeSigners(static_cast<const SignatureAcceptancePolicy&>(policy));
        try {
            set.ThrowAuthorizationError();
            return "";
        } catch (const NoAuthorizedSignature& refused) {
            return refused.what();
        }
    }

    // Several signatures of one message, with contextual certificates, under
    // a policy: "" when authorized, else what() of what was thrown.
    static std::string Decide(SignatureSet& set, const std::vector<std::string>& signatures,
                              const SignatureAcceptancePolicy& policy, STACK_OF(X509) * contextual = nullptr) {
        set.Clear();
        set.ClearContextualCertificates();
        set.AddContextualCertificates(contextual);
        for (const std::string& signature : signatures) set.Add(Signature(signature));
        HashSet digests;
        StartReceiveAndEnd(digests(cHashSHA1 | cHashMD5), ConstData(File("content")));
        set.VerifySigners(digests);
        set.AuthorizeSigners(policy);
        try {
            set.ThrowAuthorizationError();
            return "";
        } catch (const NoAuthorizedSignature& refused) {
            return refused.what();
        }
    }
    static AutoX509Stack Certificates(std::initializer_list<const char*> names) {
        AutoX509Stack stack = CreateX509Stack();
        for (const char* name : names) {
            AutoX509 certificate = pki->Load(name);
            PushX509(stack, certificate);
        }
        return stack;
    }

    static TestPKI* pki;
    TestPolicy policy;
};

TestPKI* SignatureSetTest::pki = nullptr;

TEST_F(SignatureSetTest, OutcomesAgainstOpenSSLSignatures) {
    const std::string content = File("content");
    const std::string signature = File("signer.p7s");
    std::string changedContent = content;
    changedContent[30] ^= 1;
    std::string changedSignature = signature;
    changedSignature[changedSignature.size() - 5] ^= 1;
    struct Row {
        const char* name;
        std::string content, signature, expected;
    };
    const Row rows[] = {
        {"verifies and is authorized", content, signature, ""},
        {"changed content", changedContent, signature, "NoAuthorizedSignature (|(PKCS7SignatureVerifyFailed))"},
        {"changed signature", content, changedSignature, "NoAuthorizedSignature (|(PKCS7SignatureVerifyFailed))"},
        {"no signature", content, "", "NoVerifiedSignature"},
        {"signer outside the trusted store", content, File("stranger.p7s"), "NoAuthorizedSignature ("},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SignatureSet set;
        const std::string outcome = Outcome(set, row.content, row.signature);
        if (row.expected.empty()) {
            EXPECT_EQ(outcome, "");
            EXPECT_EQ(set.AuthorizedCount(), 1u);
        } else {
            // "prefix|part": the text begins with prefix and holds part.
            const size_t bar = row.expected.find('|');
            const std::string prefix = row.expected.substr(0, bar);
            EXPECT_EQ(outcome.substr(0, prefix.size()), prefix) << outcome;
            if (bar != std::string::npos) {
                EXPECT_NE(outcome.find(row.expected.substr(bar + 1)), std::string::npos) << outcome;
            }
        }
    }
}

TEST_F(SignatureSetTest, CausesKeepTheirClass) {
    SignatureSet set;
    std::string changed = File("content");
    changed[30] ^= 1;
    set.Add(Signature(File("signer.p7s")));
    HashSet digests;
    DataReceiver& receiver = digests(cHashSHA1);
    receiver.Start();
    receiver.Receive(ConstData(changed));
    receiver.ReceiveEnd();
    set.VerifySigners(digests);
    set.AuthorizeSigners(policy);
    try {
        set.ThrowAuthorizationError();
        FAIL() << "authorized";
    } catch (const NoVerifiedSignature&) {
        FAIL() << "a recorded cause is NoAuthorizedSignature";
    } catch (const NoAuthorizedSignature& refused) {
        ASSERT_NE(refused.Cause(), nullptr);
        EXPECT_THROW(refused.Cause()->Throw(), PKCS7SignatureVerifyFailed);
    }
    // The cause was given up: asked again, no cause.
    EXPECT_THROW(set.ThrowAuthorizationError(), NoVerifiedSignature);
    // Only MD5 digested: the SHA-1 signer is skipped, nothing verifies.
    SignatureSet md5Only;
    md5Only.Add(Signature(File("signer.p7s")));
    HashSet md5;
    DataReceiver& md5Receiver = md5(cHashMD5);
    md5Receiver.Start();
    md5Receiver.Receive(ConstData(File("content")));
    md5Receiver.ReceiveEnd();
    md5Only.VerifySigners(md5);
    EXPECT_EQ(md5Only.VerifiedCount(), 0u);
}

TEST_F(SignatureSetTest, RevokedSignerAndCarriedCRLs) {
    const std::string content = File("content");
    // The root's CRL and a stranger's, carried in a good signature.
    AutoPKCS7 carrying = Signature(File("signer.p7s"));
    AutoX509_CRL rootCRL = pki->LoadCRL("root_crl");
    AutoX509_CRL strangerCRL = pki->LoadCRL("stranger_crl");
    AddRevocationList(carrying, strangerCRL);
    unsigned char* der = nullptr;
    const int length = i2d_PKCS7(carrying, &der);
    const std::string strangerOnly(reinterpret_cast<char*>(der), static_cast<size_t>(length));
    OPENSSL_free(der);

    // A stranger's self-signed CRL inside an authorized message is not taken:
    // no certificate of the accepted chain signed it.
    SignatureSet set;
    EXPECT_EQ(Outcome(set, content, strangerOnly), "");
    EXPECT_TRUE(X509RevocationStore::The().IsEmpty());

    // Nor is the root's CRL taken from a signature nobody authorized.
    AutoPKCS7 strangerSigned = Signature(File("stranger.p7s"));
    AddRevocationList(strangerSigned, rootCRL);
    der = nullptr;
    const int strangerLength = i2d_PKCS7(strangerSigned, &der);
    const std::string fromStranger(reinterpret_cast<char*>(der), static_cast<size_t>(strangerLength));
    OPENSSL_free(der);
    EXPECT_NE(Outcome(set, content, fromStranger), "");
    EXPECT_TRUE(X509RevocationStore::The().IsEmpty());

    // The root's CRL in an authorized message comes in, and revokes.
    AddRevocationList(carrying, rootCRL);
    der = nullptr;
    const int bothLength = i2d_PKCS7(carrying, &der);
    const std::string both(reinterpret_cast<char*>(der), static_cast<size_t>(bothLength));
    OPENSSL_free(der);
    EXPECT_EQ(Outcome(set, content, both), "");
    EXPECT_EQ(X509RevocationStore::The().Count(), 1u);
    EXPECT_EQ(Outcome(set, content, File("revoked.p7s")), "NoAuthorizedSignature (CertificateRevoked)");
    EXPECT_EQ(Outcome(set, content, File("signer.p7s")), "");
}

}  // namespace

namespace {

// A policy of another family: SignatureSet asks it nothing.
class OtherPolicy : public SignatureAcceptancePolicy {};

TEST_F(SignatureSetTest, VerificationEdges) {
    std::string broken = File("signer.p7s");
    broken[broken.size() - 5] ^= 1;
    TestPolicy ignoresTime;
    AutoX509 root = pki->Load("root");
    ignoresTime.AddTrustedCertificate(root);
    ignoresTime.IgnoreTimeErrors();
    const AutoX509Stack signerOnly = Certificates({"signer"});
    const AutoX509Stack intermediate = Certificates({"inter"});
    const OtherPolicy other;
    // Copies keep the trusted certificates and the verify callback; a
    // cleared store keeps the callback.
    const TestPolicy copied(ignoresTime);
    TestPolicy cleared(ignoresTime);
    cleared.ClearTrustedCertificates();
    TestPolicy refilled(cleared);
    refilled.AddTrustedCertificate(root);

    struct Row {
        const char* name;
        std::vector<std::string> signatures;
        const SignatureAcceptancePolicy* policy;
        STACK_OF(X509) * contextual;
        std::string expected;
        size_t verified, authorized;
    };
    const Row rows[] = {
        {"broken, then good: the good one authorizes", {broken, File("signer.p7s")}, &policy, nullptr, "", 1, 1},
        {"good, then broken", {File("signer.p7s"), broken}, &policy, nullptr, "", 1, 1},
        {"signer only among the contextual certificates", {File("nocerts.p7s")}, &policy, signerOnly, "", 1, 1},
        {"signer nowhere", {File("nocerts.p7s")}, &policy, nullptr, "NoVerifiedSignature", 0, 0},
        {"intermediate only contextual", {File("deep.p7s")}, &policy, intermediate, "", 1, 1},
        {"intermediate missing", {File("deep.p7s")}, &policy, nullptr, "NoAuthorizedSignature (ExceptionCannotBeCopied)",
         1, 0},
        // The signer's certificate both in the signature and contextual: two
        // matches, each verified and authorized.
        {"signer matched twice", {File("signer.p7s")}, &policy, signerOnly, "", 2, 2},
        {"SHA-256 signer skipped", {File("sha256.p7s")}, &policy, nullptr, "NoVerifiedSignature", 0, 0},
        {"SHA-256 beside SHA-1", {File("sha256.p7s"), File("signer.p7s")}, &policy, nullptr, "", 1, 1},
        {"expired signer", {File("expired.p7s")}, &policy, nullptr, "NoAuthorizedSignature (ExceptionCannotBeCopied)", 1,
         0},
        {"expired signer, time errors ignored", {File("expired.p7s")}, &ignoresTime, nullptr, "", 1, 1},
        {"not yet valid signer", {File("early.p7s")}, &policy, nullptr, "NoAuthorizedSignature (ExceptionCannotBeCopied)",
         1, 0},
        {"not yet valid, time errors ignored", {File("early.p7s")}, &ignoresTime, nullptr, "", 1, 1},
        {"another time error still counts", {File("stranger.p7s")}, &ignoresTime, nullptr,
         "NoAuthorizedSignature (ExceptionCannotBeCopied)", 1, 0},
        {"expired signer, copied policy", {File("expired.p7s")}, &copied, nullptr, "", 1, 1},
        {"cleared policy trusts nobody", {File("signer.p7s")}, &cleared, nullptr,
         "NoAuthorizedSignature (ExceptionCannotBeCopied)", 1, 0},
        {"expired signer, cleared and refilled policy", {File("expired.p7s")}, &refilled, nullptr, "", 1, 1},
        {"a policy that is no PKCS7SignaturePolicy", {File("signer.p7s")}, &other, nullptr, "NoAuthorizedSignature", 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SignatureSet set;
        EXPECT_EQ(Decide(set, row.signatures, *row.policy, row.contextual), row.expected);
        EXPECT_EQ(set.VerifiedCount(), row.verified);
        EXPECT_EQ(set.AuthorizedCount(), row.authorized);
    }
}

TEST_F(SignatureSetTest, RecordedErrorsOutliveAnAuthorizedMessage) {
    std::string broken = File("signer.p7s");
    broken[broken.size() - 5] ^= 1;
    SignatureSet set;
    // The broken signature leaves a recorded error that is not thrown.
    EXPECT_EQ(Decide(set, {broken, File("signer.p7s")}, policy), "");
    // A policy of another family leaves the accepted chains as they were.
    set.AuthorizeSigners(OtherPolicy());
    EXPECT_EQ(set.AuthorizedCount(), 1u);
    EXPECT_NO_THROW(set.ThrowAuthorizationError());
    // The next message has nothing: the error kept through Clear is its cause,
    // given up by the first refusal.
    const std::string outcome = Decide(set, {}, OtherPolicy());
    EXPECT_EQ(outcome.rfind("NoAuthorizedSignature (", 0), 0u) << outcome;
    EXPECT_NE(outcome.find("(PKCS7SignatureVerifyFailed))"), std::string::npos) << outcome;
    EXPECT_THROW(set.ThrowAuthorizationError(), NoVerifiedSignature);
}

TEST_F(SignatureSetTest, RevokedIntermediate) {
    const AutoX509Stack intermediate = Certificates({"inter"});
    SignatureSet set;
    EXPECT_EQ(Decide(set, {File("deep.p7s")}, policy, intermediate), "");
    AutoX509_CRL crl = pki->LoadCRL("inter_revoked_crl");
    const AutoX509Stack root = Certificates({"root"});
    X509RevocationStore::The().Add(crl, root);
    ASSERT_EQ(X509RevocationStore::The().Count(), 1u);
    EXPECT_EQ(Decide(set, {File("deep.p7s")}, policy, intermediate), "NoAuthorizedSignature (CertificateRevoked)");
    // The signer's own certificate is not listed: others of the root stay.
    EXPECT_EQ(Decide(set, {File("signer.p7s")}, policy), "");
}

}  // namespace
