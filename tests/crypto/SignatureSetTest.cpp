// Detached signatures made by `openssl smime -sign -md sha1 -binary` verified
// against the SHA-1 of the signed bytes and authorized under a test policy:
// changed content, a changed signature, no signature, an untrusted signer, a
// revoked one, and CRLs carried in a signature.
#include <gtest/gtest.h>

#include <openssl/pkcs7.h>

#include <string>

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
        pki->MakeCRL("root_crl", "root", true, "revoked");
        pki->MakeCRL("stranger_crl", "stranger_root", true);
        testsupport::WriteWholeFile(pki->Path("content"), "Content-Type: text/plain\r\n\r\nsigned text\r\n");
        for (const char* who : {"signer", "revoked", "stranger"}) {
            const std::string name = who;
            pki->Run("openssl smime -sign -md sha1 -binary -in content -signer " + name + ".pem -inkey " + name +
                     ".key -outform DER -out " + name + ".p7s");
        }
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
