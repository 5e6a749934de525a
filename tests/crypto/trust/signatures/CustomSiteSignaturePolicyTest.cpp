// Custom-site content signed under a masthead signed by the site owner: the
// owner and administrators sign directly, others through role certificates
// the owner (or a holder of the owner role) issued to their subject; the
// intended-site attribute; signer types; role certificates withdrawn through
// indirect revocation lists. Certificates and CRLs are made by `openssl`;
// signatures by OpenSSL's PKCS7_sign with SHA-1 over the content.
#include <gtest/gtest.h>

#include <openssl/pkcs7.h>

#include <string>
#include <vector>

#include "../../CryptoFiles.h"
#include "../../CustomSitePKI.h"
#include "crypto/openssl/pkcs7/AutoBIO.h"
#include "crypto/openssl/pkcs7/AutoEVP_PKEY.h"
#include "crypto/openssl/pkcs7/AutoPKCS7.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/trust/roles/CustomSiteRoleAuthorizationPolicy.h"
#include "crypto/trust/signatures/CustomSiteSignaturePolicy.h"
#include "crypto/trust/roles/OwnObjectIdentifiers.h"
#include "crypto/trust/roles/RoleAuthorization.h"
#include "crypto/trust/signatures/SignatureSet.h"
#include "crypto/trust/signatures/X509RevocationStore.h"
#include "crypto/signed/HashSet.h"

namespace {

using cryptotest::CustomSitePKI;

// The header lines are part of what is signed. Sign and Outcome must hash exactly these bytes, or
// the digests differ.
const std::string cContent = "Content-Type: text/plain\r\n\r\nfile list\r\n";

// The masthead's own policy in these tests: the test root is trusted and
// every chain accepted.
class MastheadTestPolicy : public PKCS7SignaturePolicy {
public:
    // There is no result to return, so coming back without an exception is acceptance.
    void CheckAuthorization(const PKCS7SignaturePolicyParameter&) const override {}
};

// The PKI is shared by the tests, but each test gets its own masthead set, signed and authorized
// in SetUp. The custom-site policies are built on that set.
class CustomSiteSignaturePolicyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitializeOpenSSL(false);
        pki = new CustomSitePKI();
        const std::string alice = "/CN=Alice/name=Type:Operator";
        pki->Issue("bob", "/CN=Bob/name=Type:Operator", "owner", cryptotest::cLeaf, 14);
        pki->IssueRole("aliceuser", alice, "owner", false, "SiteA", 20);
        pki->IssueRole("aliceowner", alice, "owner", true, "SiteA", 21);
        pki->IssueRole("alicecritical", alice, "owner", false, "SiteA", 22, true);
        // Signed with Alice's key and not the owner's, so it is worth only as much as Alice's own
        // role: aliceowner makes it count, aliceuser does not.
        pki->IssueRole("bobbyalice", "/CN=Bob/name=Type:Operator", "alice", false, "SiteA", 30);
        pki->IssueRole("bobuser", "/CN=Bob/name=Type:Operator", "owner", false, "SiteA", 31);
        pki->MakeIndirectCRL("withdrawn", "owner", "owner", "aliceuser", {"owner"});
        // Alice withdraws Bob's user role: as a holder of the owner role, and as a mere user.
        pki->MakeIndirectCRL("byowneralice", "alice", "owner", "bobuser", {"alice", "owner", "registrar", "aliceowner"});
        // Differs from the list above only in the last certificate it brings, which decides
        // whether Alice may withdraw the role.
        pki->MakeIndirectCRL("byuseralice", "alice", "owner", "bobuser", {"alice", "owner", "registrar", "aliceuser"});
        pki->MakeIndirectCRL("strangewithdrawn", "stranger", "owner", "aliceuser", {"stranger"});
    }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }
    void SetUp() override {
        // Comes before the masthead is authorized, so that no list from an earlier test can affect
        // it.
        X509RevocationStore::The().Clear();
        MastheadTestPolicy policy;
        AutoX509 root = pki->Load("root");
        policy.AddTrustedCertificate(root);
        // Outcome fills the member set as well as judging it, and later policies use what it
        // leaves there. A fatal failure in SetUp keeps the test body from running on an
        // unauthorized masthead.
        ASSERT_EQ(Outcome(masthead, Sign("owner", {"registrar"}), policy), "");
        ASSERT_EQ(masthead.AuthorizedCount(), 1u);
    }
    void TearDown() override { X509RevocationStore::The().Clear(); }

    // A detached SHA-1 signature of cContent by <signer>, carrying the signer's
    // and the extra certificates, with an intended-site attribute when given.
    static std::string Sign(const std::string& signer, const std::vector<std::string>& extra,
                            const char* intendedSite = nullptr) {
        AutoX509 certificate = pki->Load(signer);
        AutoEVP_PKEY key = cryptotest::LoadKey(pki->Path(signer + ".key"));
        AutoX509Stack certificates = pki->Stack(extra);
        // PARTIAL leaves the structure open so that the signer and its attributes can be added
        // before PKCS7_final. DETACHED keeps the content out of the result, and BINARY stops
        // OpenSSL from translating its line ends.
        const int flags = PKCS7_DETACHED | PKCS7_BINARY | PKCS7_PARTIAL | PKCS7_NOSMIMECAP;
        // Signer and key are null because the signer is added in the next step, where the digest
        // can be chosen; only the extra certificates go in here.
        PKCS7* signature = PKCS7_sign(nullptr, nullptr, certificates, nullptr, flags);
        // SHA-1 has to match the digest that Outcome computes. This call also puts the signer's
        // own certificate into the signature.
        PKCS7_SIGNER_INFO* info = PKCS7_sign_add_signer(signature, certificate, key, EVP_sha1(), flags);
        // Not an ASSERT, as those work only in functions that return void.
        EXPECT_NE(info, nullptr);
        // The attribute must be in place before PKCS7_final, since the signature covers the signed
        // attributes. On success the signer info takes over the string, so it is not freed here.
        // strlen leaves out the terminating zero.
        if (intendedSite) {
            ASN1_OCTET_STRING* site = ASN1_OCTET_STRING_new();
            ASN1_OCTET_STRING_set(site, reinterpret_cast<const unsigned char*>(intendedSite),
                                  static_cast<int>(strlen(intendedSite)));
            PKCS7_add_signed_attribute(info, ZIVIntendedSiteNID(), V_ASN1_OCTET_STRING, site);
        }
        // The BIO reads cContent in place without copying; the constant outlives it.
        BIO* content = BIO_new_mem_buf(cContent.data(), static_cast<int>(cContent.size()));
        EXPECT_EQ(PKCS7_final(signature, content, flags), 1);
        BIO_free(content);
        unsigned char* der = nullptr;
        const int length = i2d_PKCS7(signature, &der);
        std::string bytes(reinterpret_cast<char*>(der), length);
        OPENSSL_free(der);
        PKCS7_free(signature);
        return bytes;
    }

    // "" when authorized, else what() of the refusal.
    static std::string Outcome(SignatureSet& set, const std::string& signature, const PKCS7SignaturePolicy& policy) {
        set.Clear();
        // d2i_PKCS7 moves the pointer it is given, so it gets a cursor of its own.
        const unsigned char* cursor = reinterpret_cast<const unsigned char*>(signature.data());
        set.Add(AutoPKCS7(d2i_PKCS7(nullptr, &cursor, static_cast<long>(signature.size()))));
        HashSet digests;
        // The signature is detached, so the content has to be hashed separately. Asking the set
        // for SHA-1 gives the receiver, which must have seen the end of the data before the
        // signers are verified.
        DataReceiver& receiver = digests(cHashSHA1);
        receiver.Start();
        receiver.Receive(ConstData(cContent));
        receiver.ReceiveEnd();
        set.VerifySigners(digests);
        set.AuthorizeSigners(static_cast<const SignatureAcceptancePolicy&>(policy));
        try {
            // Only a refusal becomes a string; an exception of another type leaves the function
            // and fails the test.
            set.ThrowAuthorizationError();
            return "";
        } catch (const NoAuthorizedSignature& refused) {
            return refused.what();
        }
    }

    // Policy and set are new for each call, so rows share nothing but the masthead and the
    // revocation store.
    std::string FileListOutcome(const std::string& signature, const char* site, CustomSiteSignerType type) {
        CustomSiteSignaturePolicy policy(masthead, site, type);
        SignatureSet set;
        return Outcome(set, signature, policy);
    }

    static CustomSitePKI* pki;
    SignatureSet masthead;
};

CustomSitePKI* CustomSiteSignaturePolicyTest::pki = nullptr;

const char* const cUnauthorized = "NoAuthorizedSignature (CustomSiteCertificateChainIsUnauthorized)";
const char* const cOtherSite = "NoAuthorizedSignature (IntendedSiteDoesNotMatch)";

// Neighbouring rows change one thing at a time. For example, Bob's role certificate from Alice is
// refused while she brings aliceuser and accepted once that is replaced by aliceowner, and
// aliceuser itself fails as soon as the site is SiteB or only owners may sign.
TEST_F(CustomSiteSignaturePolicyTest, WhoSignsForACustomSite) {
    struct Row {
        const char* name;
        std::string signature;
        const char* site;
        CustomSiteSignerType type;
        const char* expected;  // "" accepted
    } rows[] = {
        {"owner, any site", Sign("owner", {"registrar"}), "Anything", cCustomSiteOwnersOnly, ""},
        {"owner, intended for the site", Sign("owner", {"registrar"}, "SiteA"), "SiteA", cCustomSiteOwnersOnly, ""},
        {"owner, intended for another site", Sign("owner", {"registrar"}, "SiteB"), "SiteA", cCustomSiteOwnersOnly,
         cOtherSite},
        {"intended site compared with its case", Sign("owner", {"registrar"}, "sitea"), "SiteA",
         cCustomSiteOwnersAndUsers, cOtherSite},
        {"administrator", Sign("admin", {"owner", "registrar"}), "SiteA", cCustomSiteOwnersOnly, ""},
        {"no Type: value", Sign("untyped", {"owner", "registrar"}), "SiteA", cCustomSiteOwnersOnly, ""},
        {"operator without a role", Sign("operator", {"owner", "registrar"}), "SiteA", cCustomSiteOwnersAndUsers,
         cUnauthorized},
        {"user role", Sign("alice", {"owner", "registrar", "aliceuser"}), "SiteA", cCustomSiteOwnersAndUsers, ""},
        {"user role of another site", Sign("alice", {"owner", "registrar", "aliceuser"}), "SiteB",
         cCustomSiteOwnersAndUsers, cUnauthorized},
        {"user role where only owners sign", Sign("alice", {"owner", "registrar", "aliceuser"}), "SiteA",
         cCustomSiteOwnersOnly, cUnauthorized},
        {"owner role where only owners sign", Sign("alice", {"owner", "registrar", "aliceowner"}), "SiteA",
         cCustomSiteOwnersOnly, ""},
        {"critical role extension", Sign("alice", {"owner", "registrar", "alicecritical"}), "SiteA",
         cCustomSiteOwnersAndUsers, cUnauthorized},
        {"user role granted by a mere user", Sign("bob", {"owner", "registrar", "alice", "aliceuser", "bobbyalice"}),
         "SiteA", cCustomSiteOwnersAndUsers, cUnauthorized},
        {"user role granted by a holder of the owner role",
         Sign("bob", {"owner", "registrar", "alice", "aliceowner", "bobbyalice"}), "SiteA", cCustomSiteOwnersAndUsers,
         ""},
        {"a signer under another root", Sign("stranger", {"strangereg"}), "SiteA", cCustomSiteOwnersAndUsers,
         "NoAuthorizedSignature ("},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string outcome = FileListOutcome(row.signature, row.site, row.type);
        // Acceptance needs its own comparison: with an empty expectation the prefix below would
        // have length 0 and match any refusal.
        if (*row.expected == '\0') {
            EXPECT_EQ(outcome, "");
        } else {
            // Compares only as much as the row gives. The stranger's row stops after the opening
            // bracket, 23 characters, and so leaves the reason open.
            EXPECT_EQ(outcome.substr(0, strlen(row.expected)), row.expected);
        }
    }
}

TEST_F(CustomSiteSignaturePolicyTest, WithdrawnRoleCertificates) {
    // Signed once, outside the loop, so the stored list is the only thing that changes between
    // rows.
    const std::string signature = Sign("alice", {"owner", "registrar", "aliceuser"});
    struct Row {
        const char* crl;
        const char* signer;
        const char* expected;
    } rows[] = {
        {"withdrawn", "owner", cUnauthorized},  // the owner revokes: believed
        {"strangewithdrawn", "stranger", ""},    // a revoker without standing: ignored
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.crl);
        X509RevocationStore::The().Clear();
        AutoX509_CRL crl = pki->LoadCRL(row.crl);
        AutoX509Stack offered = pki->Stack({row.signer});
        X509RevocationStore::The().Add(crl, offered);
        // Confirms that the list was stored. Otherwise the row that expects a revoker to be
        // ignored would pass with nothing there to ignore.
        ASSERT_EQ(X509RevocationStore::The().Count(), 1u);
        EXPECT_EQ(FileListOutcome(signature, "SiteA", cCustomSiteOwnersAndUsers), row.expected);
    }
}

TEST_F(CustomSiteSignaturePolicyTest, HoldersOfTheOwnerRoleWithdrawUserRoles) {
    const std::string signature = Sign("bob", {"owner", "registrar", "bobuser"});
    // The baseline: Bob is accepted while the store is empty, so the refusal below comes from the
    // list.
    ASSERT_EQ(FileListOutcome(signature, "SiteA", cCustomSiteOwnersAndUsers), "");
    struct Row {
        const char* crl;
        const char* expected;
    } rows[] = {{"byowneralice", cUnauthorized}, {"byuseralice", ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.crl);
        X509RevocationStore::The().Clear();
        AutoX509_CRL crl = pki->LoadCRL(row.crl);
        // Neither the signature nor this stack holds a role certificate of Alice's; her authority
        // to withdraw has to come from the certificates the list brings along.
        AutoX509Stack offered = pki->Stack({"alice"});
        X509RevocationStore::The().Add(crl, offered);
        ASSERT_EQ(X509RevocationStore::The().Count(), 1u);
        EXPECT_EQ(FileListOutcome(signature, "SiteA", cCustomSiteOwnersAndUsers), row.expected);
    }
}

TEST_F(CustomSiteSignaturePolicyTest, RoleRulesOfCustomSites) {
    // Chains run from the signer's certificate to the root.
    AutoX509Stack ownerChain = pki->Stack({"owner", "registrar", "root"});
    AutoX509Stack adminChain = pki->Stack({"admin", "owner", "registrar", "root"});
    AutoX509Stack untypedChain = pki->Stack({"untyped", "owner", "registrar", "root"});
    AutoX509Stack operatorChain = pki->Stack({"operator", "owner", "registrar", "root"});
    AutoX509Stack strangerChain = pki->Stack({"stranger", "strangereg", "strangeroot"});
    AutoX509Stack tooShort = pki->Stack({"registrar", "root"});
    CustomSiteSignaturePolicy signaturePolicy(masthead, "SiteA", cCustomSiteOwnersAndUsers);
    // Uses the store of signaturePolicy, which is declared first and therefore destroyed last.
    const CustomSiteRoleAuthorizationPolicy policy(masthead, signaturePolicy.TrustedStore());
    const ZIVRole owner = CustomSiteOwnerRole("SiteA");
    // Names another site than the signature policy does, yet the same results are expected as for
    // SiteA: deriving a role from the identity does not depend on the site.
    const ZIVRole user = CustomSiteUserRole("Other");
    // The site text fits but the NID belongs to no role extension, so this role must neither
    // derive from an identity nor be granted.
    const ZIVRole foreign = {NID_commonName, "SiteA"};
    struct Row {
        const char* name;
        STACK_OF(X509) * chain;
        bool standing, derives;
    } rows[] = {
        {"owner", ownerChain, true, true},
        {"administrator", adminChain, true, true},
        {"untyped", untypedChain, true, true},
        {"operator", operatorChain, true, false},
        {"stranger", strangerChain, false, true},  // 3 certificates, but not this masthead's
        {"too short", tooShort, false, false},
    };
    // The two answers are independent. The operator belongs to the masthead but needs a role
    // certificate; the stranger's chain has the owner's shape, so the role derives, and only the
    // standing check keeps it out. Standing must therefore be asked as well as derivation.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(policy.IdentityHasStanding(row.chain), row.standing);
        EXPECT_EQ(policy.RoleDerivesFromIdentity(owner, row.chain), row.derives);
        EXPECT_EQ(policy.RoleDerivesFromIdentity(user, row.chain), row.derives);
        EXPECT_FALSE(policy.RoleDerivesFromIdentity(foreign, row.chain));
        // The same chain is passed in both chain places, so even the owner cannot grant the
        // foreign role.
        const RoleAuthorizationParameter grant = {&foreign, row.chain, nullptr, row.chain, nullptr};
        EXPECT_FALSE(policy.RoleGrantIsAuthorized(grant));
    }
}

}  // namespace
