// Detached signatures made by `openssl smime -sign -md sha1 -binary` verified
// against the SHA-1 of the signed bytes and authorized under a test policy:
// changed content, a changed signature, no signature, an untrusted signer, a
// revoked signer or intermediate, and CRLs carried in a signature. The edges
// of verification: a broken signature beside a good one, certificates found
// only among the contextual ones, a SHA-256 signer, expired and not yet valid
// signers with and without IgnoreTimeErrors, and a policy of another family.
// Copies: records, chains and outcomes survive the original, and a copy that
// cannot map a record throws and leaves the target as it was.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pkcs7.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "../../ChainOfTwoPolicy.h"
#include "../../TestPKI.h"
#include "crypto/openssl/pkcs7/AutoPKCS7.h"
#include "crypto/openssl/certificates/AutoX509Stack.h"
#include "crypto/openssl/OpenSSLError.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/trust/signatures/MapSignerInfoFailed.h"
#include "crypto/trust/signatures/MapSupportListFailed.h"
#include "crypto/trust/signatures/SignatureSet.h"
#include "crypto/trust/signatures/X509RevocationStore.h"

namespace {

using cryptotest::TestPKI;

// Accepts every chain of at least two certificates.
using TestPolicy = cryptotest::ChainOfTwoPolicy;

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
        // Two signers in one signature, the intermediate of one carried.
        pki->Run("openssl smime -sign -md sha1 -binary -in content -signer signer.pem -inkey signer.key -signer "
                 "deep.pem -inkey deep.key -certfile inter.pem -outform DER -out pair.p7s");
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

namespace {

// Reaches the records, to look at them and to spoil them.
class InspectableSet : public SignatureSet {
public:
    using PKCS7SignatureSet::SignerRecords;
};

std::string Fingerprint(X509* certificate) {
    if (!certificate) return "(null)";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(certificate, EVP_sha1(), digest, &length) == 0) return "(undigestible)";
    static const char cHex[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += cHex[digest[i] >> 4];
        text += cHex[digest[i] & 15];
    }
    return text;
}

std::string Subject(X509* certificate) {
    if (!certificate) return "(null)";
    char text[256];
    X509_NAME_oneline(X509_get_subject_name(certificate), text, sizeof text);
    return text;
}

std::string Certificates(STACK_OF(X509) * stack) {
    if (!stack) return "(none)";
    std::string text;
    for (int i = 0; i < sk_X509_num(stack); ++i) {
        X509* certificate = sk_X509_value(stack, i);
        text += Subject(certificate) + "=" + Fingerprint(certificate) + ";";
    }
    return text;
}

std::string SignerInfoText(PKCS7_SIGNER_INFO* info) {
    if (!info) return "(null)";
    const int length = i2d_PKCS7_SIGNER_INFO(info, nullptr);
    if (length <= 0) return "(unencodable)";
    std::string der(static_cast<size_t>(length), '\0');
    unsigned char* cursor = reinterpret_cast<unsigned char*>(der.data());
    i2d_PKCS7_SIGNER_INFO(info, &cursor);
    return der;
}

// The class of what ThrowAuthorizationError throws; "" when it returns.
std::string Refusal(PKCS7SignatureSet& set) {
    try {
        set.ThrowAuthorizationError();
        return "";
    } catch (const NoAuthorizedSignature& refused) {
        return refused.ClassName();
    }
}

// Everything a reader of the set sees, by value, so it can be compared after
// the set is gone.
struct Snapshot {
    std::vector<std::string> signers;
    std::vector<std::string> chains;

    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(InspectableSet& set) {
    Snapshot snapshot;
    for (const X509Signer& signer : set.SignerRecords()) {
        std::string record = Subject(signer.certificate) + "=" + Fingerprint(signer.certificate) + " in " +
                             Certificates(signer.supporting) + " info " + SignerInfoText(signer.signerInfo);
        // A record holds together: the signer info names the certificate,
        // which is one of the supporting list's.
        bool listed = false;
        for (int i = 0; i < (signer.supporting ? sk_X509_num(signer.supporting) : 0); ++i) {
            listed = listed || sk_X509_value(signer.supporting, i) == signer.certificate;
        }
        record += Matches(signer.signerInfo, signer.certificate) ? " named" : " not named";
        record += listed ? " listed" : " not listed";
        snapshot.signers.push_back(record);
    }
    for (size_t i = 0; i < set.AuthorizedCount(); ++i) snapshot.chains.push_back(Certificates(set.AuthorizedChain(i)));
    return snapshot;
}

void ExpectSameSnapshot(const Snapshot& actual, const Snapshot& expected) {
    EXPECT_EQ(actual.signers.size(), expected.signers.size());
    for (size_t i = 0; i < std::min(actual.signers.size(), expected.signers.size()); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_EQ(actual.signers[i], expected.signers[i]);
        EXPECT_NE(actual.signers[i].find(" named listed"), std::string::npos);
    }
    EXPECT_EQ(actual.chains, expected.chains);
}

// The pair signature with its signer infos out of encoding order, as a
// signature read from a producer that does not sort them comes in.
AutoPKCS7 SwappedPair(const std::string& bytes) {
    const unsigned char* cursor = reinterpret_cast<const unsigned char*>(bytes.data());
    AutoPKCS7 pair(d2i_PKCS7(nullptr, &cursor, static_cast<long>(bytes.size())));
    STACK_OF(PKCS7_SIGNER_INFO)* infos = PKCS7_get_signer_info(pair);
    EXPECT_EQ(sk_PKCS7_SIGNER_INFO_num(infos), 2);
    PKCS7_SIGNER_INFO* first = sk_PKCS7_SIGNER_INFO_value(infos, 0);
    sk_PKCS7_SIGNER_INFO_set(infos, 0, sk_PKCS7_SIGNER_INFO_value(infos, 1));
    sk_PKCS7_SIGNER_INFO_set(infos, 1, first);
    return pair;
}

class SignatureSetCopyTest : public SignatureSetTest {
protected:
    // Verifies the set's signatures over the content and authorizes them.
    void VerifyAndAuthorize(SignatureSet& set) {
        HashSet digests;
        StartReceiveAndEnd(digests(cHashSHA1 | cHashMD5), ConstData(File("content")));
        set.VerifySigners(digests);
        set.AuthorizeSigners(policy);
    }
    // Two signatures, the first with two signers out of encoding order,
    // with or without contextual certificates.
    void Fill(InspectableSet& set, STACK_OF(X509) * contextual, const std::string& second) {
        set.AddContextualCertificates(contextual);
        set.Add(SwappedPair(File("pair.p7s")));
        set.Add(Signature(File(second)));
        VerifyAndAuthorize(set);
    }
};

TEST_F(SignatureSetCopyTest, CopiesOutliveTheOriginal) {
    // The precondition of the order check: a plain duplicate sorts the
    // signer infos, so positions of the swapped pair differ in it.
    {
        AutoPKCS7 swapped = SwappedPair(File("pair.p7s"));
        AutoPKCS7 duplicate = DuplicatePKCS7(swapped);
        EXPECT_NE(SignerInfoText(sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(swapped), 0)),
                  SignerInfoText(sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(duplicate), 0)));
    }
    const AutoX509Stack contextual = Certificates({"signer", "inter"});
    struct Row {
        const char* name;
        STACK_OF(X509) * contextual;
        std::string second;
        size_t verified, authorized;
        std::string refusal;
        // Records through a merged list keep their certificate; records
        // through a signature's own list get the copy's.
        bool sameCertificates;
    };
    const Row rows[] = {
        {"own certificates only; a stranger beside", nullptr, "stranger.p7s", 3, 2, "", false},
        // The signer's certificate is in both signatures and contextual: each
        // signature matches it twice.
        {"contextual certificates merged; signer matched twice", contextual, "signer.p7s", 5, 5, "", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto original = std::make_unique<InspectableSet>();
        Fill(*original, row.contextual, row.second);
        ASSERT_EQ(original->VerifiedCount(), row.verified);
        ASSERT_EQ(original->AuthorizedCount(), row.authorized);
        const Snapshot before = Take(*original);

        auto constructed = std::make_unique<InspectableSet>(*original);
        // The target held another message.
        auto assigned = std::make_unique<InspectableSet>();
        EXPECT_EQ(Decide(*assigned, {File("deep.p7s")}, policy, contextual), "");
        *assigned = *original;

        for (InspectableSet* copy : {constructed.get(), assigned.get()}) {
            ASSERT_EQ(copy->SignerRecords().size(), original->SignerRecords().size());
            for (size_t i = 0; i < copy->SignerRecords().size(); ++i) {
                const X509Signer& made = copy->SignerRecords()[i];
                const X509Signer& source = original->SignerRecords()[i];
                EXPECT_NE(made.supporting, source.supporting);
                EXPECT_NE(made.signerInfo, source.signerInfo);
                EXPECT_EQ(made.certificate == source.certificate, row.sameCertificates);
            }
            for (size_t i = 0; i < copy->AuthorizedCount(); ++i) {
                // A new stack holding the very certificates.
                STACK_OF(X509)* made = copy->AuthorizedChain(i);
                STACK_OF(X509)* source = original->AuthorizedChain(i);
                EXPECT_NE(made, source);
                ASSERT_EQ(sk_X509_num(made), sk_X509_num(source));
                for (int c = 0; c < sk_X509_num(made); ++c) EXPECT_EQ(sk_X509_value(made, c), sk_X509_value(source, c));
            }
        }
        EXPECT_EQ(Refusal(*original), row.refusal);
        original.reset();

        for (InspectableSet* copy : {constructed.get(), assigned.get()}) {
            SCOPED_TRACE(copy == constructed.get() ? "constructed" : "assigned");
            ExpectSameSnapshot(Take(*copy), before);
            EXPECT_EQ(Refusal(*copy), row.refusal);
            // Authorized again under the policy, the same chains.
            copy->AuthorizeSigners(policy);
            ExpectSameSnapshot(Take(*copy), before);
            // The copied signatures verify again.
            VerifyAndAuthorize(*copy);
            EXPECT_EQ(copy->VerifiedCount(), row.verified);
            EXPECT_EQ(copy->AuthorizedCount(), row.authorized);
        }
    }
}

// A signature that carries no certificates is verified against the
// contextual ones alone; the copy's record uses the copy's contextual list,
// and the set works after the original is gone.
TEST_F(SignatureSetCopyTest, ASignatureVerifiedAgainstTheContextualCertificatesAloneCopies) {
    const AutoX509Stack contextual = Certificates({"signer", "inter"});
    auto original = std::make_unique<InspectableSet>();
    original->AddContextualCertificates(contextual);
    original->Add(Signature(File("nocerts.p7s")));
    VerifyAndAuthorize(*original);
    ASSERT_EQ(original->VerifiedCount(), 1u);
    ASSERT_EQ(original->AuthorizedCount(), 1u);
    const Snapshot before = Take(*original);
    const std::string refusal = Refusal(*original);

    InspectableSet constructed(*original);
    InspectableSet assigned;
    assigned = *original;
    for (InspectableSet* copy : {&constructed, &assigned}) {
        EXPECT_NE(copy->SignerRecords().front().supporting, original->SignerRecords().front().supporting);
    }
    original.reset();
    for (InspectableSet* copy : {&constructed, &assigned}) {
        SCOPED_TRACE(copy == &constructed ? "constructed" : "assigned");
        ExpectSameSnapshot(Take(*copy), before);
        EXPECT_EQ(Refusal(*copy), refusal);
        VerifyAndAuthorize(*copy);
        EXPECT_EQ(copy->VerifiedCount(), 1u);
        EXPECT_EQ(copy->AuthorizedCount(), 1u);
    }
}

TEST_F(SignatureSetCopyTest, RefusalsSurviveTheCopy) {
    struct Row {
        const char* name;
        std::string signature;
        std::string refusal;
    };
    const Row rows[] = {
        {"verified, nobody authorized", "stranger.p7s", "NoAuthorizedSignature"},
        {"nothing verified", "sha256.p7s", "NoVerifiedSignature"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto original = std::make_unique<InspectableSet>();
        original->Add(Signature(File(row.signature)));
        VerifyAndAuthorize(*original);
        InspectableSet copy(*original);
        InspectableSet assigned;
        assigned = *original;
        EXPECT_EQ(Refusal(*original), row.refusal);
        original.reset();
        for (InspectableSet* set : {&copy, &assigned}) {
            try {
                set->ThrowAuthorizationError();
                ADD_FAILURE() << "authorized";
            } catch (const NoAuthorizedSignature& refused) {
                EXPECT_STREQ(refused.ClassName(), row.refusal.c_str());
                // The recorded error is not copied.
                EXPECT_EQ(refused.Cause(), nullptr);
            }
        }
    }
}

TEST_F(SignatureSetCopyTest, AssignmentKeepsTheTargetsRecordedError) {
    InspectableSet source;
    EXPECT_EQ(Decide(source, {File("sha256.p7s")}, policy), "NoVerifiedSignature");
    InspectableSet target;
    EXPECT_EQ(Decide(target, {File("signer.p7s")}, policy), "");
    target.Add(Signature(File("stranger.p7s")));
    VerifyAndAuthorize(target);
    // As through Clear: the refusal of what comes next has the target's cause.
    target = source;
    EXPECT_EQ(target.VerifiedCount(), 0u);
    try {
        target.ThrowAuthorizationError();
        ADD_FAILURE() << "authorized";
    } catch (const NoVerifiedSignature&) {
        ADD_FAILURE() << "the target's recorded error was dropped";
    } catch (const NoAuthorizedSignature& refused) {
        EXPECT_NE(refused.Cause(), nullptr);
    }
}

TEST_F(SignatureSetCopyTest, SelfAssignmentChangesNothing) {
    InspectableSet set;
    Fill(set, nullptr, "stranger.p7s");
    const Snapshot before = Take(set);
    const std::vector<X509Signer> records = set.SignerRecords();
    STACK_OF(X509)* chain = set.AuthorizedChain(0);
    InspectableSet& alias = set;
    set = alias;
    ExpectSameSnapshot(Take(set), before);
    ASSERT_EQ(set.SignerRecords().size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(set.SignerRecords()[i].certificate, records[i].certificate);
        EXPECT_EQ(set.SignerRecords()[i].supporting, records[i].supporting);
        EXPECT_EQ(set.SignerRecords()[i].signerInfo, records[i].signerInfo);
    }
    EXPECT_EQ(set.AuthorizedChain(0), chain);
    // Nor the recorded error (the stranger's refusal) is lost.
    const std::string outcome = Decide(set, {}, policy);
    EXPECT_EQ(outcome.rfind("NoAuthorizedSignature (", 0), 0u) << outcome;
}

TEST_F(SignatureSetCopyTest, UnmappableRecordsLeaveTheTargetAsItWas) {
    const AutoX509Stack contextual = Certificates({"signer", "inter"});
    const AutoX509Stack foreign = Certificates({"signer"});
    AutoPKCS7 other = Signature(File("signer.p7s"));
    PKCS7_SIGNER_INFO* foreignInfo = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(other), 0);
    struct Row {
        const char* name;
        STACK_OF(X509) * contextual;
        std::function<void(InspectableSet&)> spoil;
        std::string thrown;
    };
    const Row rows[] = {
        {"a supporting list of nobody's", nullptr,
         [&](InspectableSet& set) { set.SignerRecords().back().supporting = foreign; }, "MapSupportListFailed"},
        {"a merged set's list of nobody's", contextual,
         [&](InspectableSet& set) { set.SignerRecords().front().supporting = foreign; }, "MapSupportListFailed"},
        {"a signer info of another signature", nullptr,
         [&](InspectableSet& set) { set.SignerRecords().back().signerInfo = foreignInfo; }, "MapSignerInfoFailed"},
        {"no signer info", contextual, [&](InspectableSet& set) { set.SignerRecords().front().signerInfo = nullptr; },
         "MapSignerInfoFailed"},
        {"no supporting list stays none", nullptr,
         [&](InspectableSet& set) { set.SignerRecords().front().supporting = nullptr; }, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        InspectableSet spoiled;
        Fill(spoiled, row.contextual, "signer.p7s");
        row.spoil(spoiled);

        InspectableSet target;
        Fill(target, contextual, "stranger.p7s");
        const Snapshot before = Take(target);
        const std::vector<X509Signer> records = target.SignerRecords();

        std::string thrown;
        try {
            target = spoiled;
        } catch (const DebuggableException& failure) {
            thrown = failure.what();
        }
        EXPECT_EQ(thrown, row.thrown);
        std::string constructing;
        try {
            InspectableSet copy(spoiled);
            if (row.thrown.empty()) {
                EXPECT_EQ(copy.SignerRecords().front().supporting, nullptr);
            }
        } catch (const DebuggableException& failure) {
            constructing = failure.what();
        }
        EXPECT_EQ(constructing, row.thrown);
        if (!row.thrown.empty()) {
            ExpectSameSnapshot(Take(target), before);
            ASSERT_EQ(target.SignerRecords().size(), records.size());
            for (size_t i = 0; i < records.size(); ++i) {
                EXPECT_EQ(target.SignerRecords()[i].supporting, records[i].supporting);
                EXPECT_EQ(target.SignerRecords()[i].signerInfo, records[i].signerInfo);
            }
            EXPECT_EQ(Refusal(target), "");
        }
    }
}

}  // namespace
