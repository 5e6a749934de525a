// The general role test over a PKI made by `openssl`: which role
// certificates grant a role, who counts as their grantor, the policy's say
// at each step, contained failures of grantor chains, and withdrawal through
// indirect revocation lists carried by CRLs in the revocation store.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../../CustomSitePKI.h"
#include "crypto/openssl/certificates/AutoX509_STORE.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/trust/roles/RoleAuthorization.h"
#include "crypto/trust/signatures/X509RevocationStore.h"
#include "crypto/trust/roles/ZIVRole.h"

namespace {

using cryptotest::CustomSitePKI;

// A policy whose answers the test sets; by default a chain has standing when
// it ends at the test root, nobody holds a role by identity, and every grant
// and revocation is authorized. Records what it was asked.
class FakeRolePolicy final : public RoleAuthorizationPolicy {
public:
    // The root is borrowed, not owned: the caller's stack must outlive the policy. The lambda
    // captures this, so a copied policy would go on comparing with the root of the policy it was
    // copied from.
    explicit FakeRolePolicy(X509* root) : m_store(NewX509_STORE()), m_root(root) {
        AddToX509_STORE(m_store, root);
        // Looks at the last certificate only and checks no signature. A null or empty chain has no
        // standing, and the count is tested first so that the index count - 1 cannot become
        // negative.
        standing = [this](STACK_OF(X509) * chain) {
            return chain && sk_X509_num(chain) > 0 && X509_cmp(sk_X509_value(chain, sk_X509_num(chain) - 1), m_root) == 0;
        };
    }
    X509_STORE* TrustedCertificates() const override { return m_store; }
    bool IdentityHasStanding(STACK_OF(X509) * chain) const override { return standing(chain); }
    bool RoleDerivesFromIdentity(const ZIVRole& role, STACK_OF(X509) * chain) const override {
        return derives(role, chain);
    }
    // Records the question before answering, so a refused grant is counted too. Copying the
    // parameter copies its pointers and not the chains behind them, which is why length and
    // subject are taken during the call and do not rely on grantorChain living on.
    bool RoleGrantIsAuthorized(const RoleAuthorizationParameter& parameter) const override {
        grants.push_back(parameter);
        grantorChainLengths.push_back(sk_X509_num(parameter.grantorChain));
        // Element 0 is the grantor's own certificate. X509_NAME_oneline writes into nameBuffer and
        // returns it; push_back makes a string of it at once, so the next call may overwrite the
        // buffer.
        grantorSubjects.push_back(X509_NAME_oneline(X509_get_subject_name(sk_X509_value(parameter.grantorChain, 0)),
                                                    nameBuffer, sizeof nameBuffer));
        return grant;
    }
    // The count adds up over the policy's life, while the chain length is that of the latest
    // question only.
    bool RoleRevocationIsAuthorized(const RoleRevocationParameter& parameter) const override {
        ++revocationsAsked;
        revokerChainLength = sk_X509_num(parameter.revokerChain);
        return revoke;
    }

    // Asked about the identity's chain, a grantor's chain and a revoker's chain alike. Tests that
    // want to refuse just one of them must tell them apart inside the function, by pointer or by
    // length.
    std::function<bool(STACK_OF(X509)*)> standing;
    std::function<bool(const ZIVRole&, STACK_OF(X509)*)> derives = [](const ZIVRole&, STACK_OF(X509)*) {
        return false;
    };
    bool grant = true;
    bool revoke = true;
    // The interface methods are const, so whatever they record has to be mutable.
    mutable std::vector<RoleAuthorizationParameter> grants;
    mutable std::vector<int> grantorChainLengths;
    mutable std::vector<std::string> grantorSubjects;
    mutable int revocationsAsked = 0;
    mutable int revokerChainLength = 0;
    mutable char nameBuffer[256];

private:
    AutoX509_STORE m_store;
    X509* m_root;
};

// The PKI is made once and shared by the tests, which only read it. The revocation store is a
// single object for the whole process, so it is emptied before and after each test; a list left
// behind would revoke certificates in the next one.
class RoleAuthorizationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitializeOpenSSL(false);
        pki = new CustomSitePKI();
        const std::string alice = "/CN=Alice/name=Type:Operator";
        pki->IssueRole("aliceuser", alice, "owner", false, "SiteA", 20);
        pki->IssueRole("aliceowner", alice, "owner", true, "SiteA", 21);
        pki->IssueRole("alicecritical", alice, "owner", false, "SiteA", 22, true);
        pki->IssueRole("alicemalformed", alice, "owner", false, "SiteA", 23, false, 0x0C);
        // The same role, site and grantor as aliceuser but another subject, so a refusal can only
        // come from the subject.
        pki->IssueRole("operatoruser", "/CN=Operator/name=Type:Operator", "owner", false, "SiteA", 24);
        // The stranger bears the owner's subject with a different key, so this certificate names
        // the right issuer but leads to another root.
        pki->IssueRole("alicestranger", alice, "stranger", false, "SiteA", 25);
        pki->IssueRole("alicebyalice", alice, "alice", false, "SiteA", 26);
        pki->MakeCRL("ownercrl", "owner", true, "aliceuser");
        pki->MakeCRL("registrarcrl", "registrar", true, "owner");
        // The registrar signs a list that withdraws a certificate issued by the owner. The last
        // argument names the certificates the list brings along; nosupport brings none and is
        // otherwise the same.
        pki->MakeIndirectCRL("withdrawn", "registrar", "owner", "aliceuser", {"registrar"});
        pki->MakeIndirectCRL("nosupport", "registrar", "owner", "aliceuser", {});
        pki->MakeIndirectCRL("strangewithdrawn", "strangereg", "owner", "aliceuser", {"strangereg"});
    }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }
    void SetUp() override { X509RevocationStore::The().Clear(); }
    void TearDown() override { X509RevocationStore::The().Clear(); }

    void StoreCRL(const std::string& name, const std::string& signer) {
        AutoX509_CRL crl = pki->LoadCRL(name);
        AutoX509Stack offered = pki->Stack({signer});
        // The signer's certificate is offered together with the list. The count below guards the
        // tests that expect a list to be ignored: without it they would also pass if the list had
        // never been stored. It proves this only when the store was empty before the call.
        X509RevocationStore::The().Add(crl, offered);
        ASSERT_GT(X509RevocationStore::The().Count(), 0u) << name;
    }

    static CustomSitePKI* pki;
};

CustomSitePKI* RoleAuthorizationTest::pki = nullptr;

// Each refused row differs from a granting one in a single point: another site, another case, one
// more character (SiteA against SiteA2), the other role, a malformed extension, or no role
// extension at all. Malformed input and a null certificate give false and do not throw.
TEST_F(RoleAuthorizationTest, GrantsRoleReadsTheContextByteForByte) {
    const ZIVRole user = CustomSiteUserRole("SiteA");
    struct Case {
        const char* certificate;
        ZIVRole role;
        bool grants;
    } cases[] = {
        {"aliceuser", user, true},
        {"aliceuser", CustomSiteUserRole("SiteB"), false},
        {"aliceuser", CustomSiteUserRole("sitea"), false},
        {"aliceuser", CustomSiteUserRole("SiteA2"), false},
        {"aliceuser", CustomSiteOwnerRole("SiteA"), false},
        {"aliceowner", CustomSiteOwnerRole("SiteA"), true},
        {"alicemalformed", user, false},
        {"alice", user, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.certificate);
        AutoX509 certificate = pki->Load(c.certificate);
        EXPECT_EQ(GrantsRole(certificate, c.role), c.grants);
    }
    EXPECT_FALSE(GrantsRole(nullptr, user));
}

TEST_F(RoleAuthorizationTest, OurRoleExtensionIsTheOneOpensslWrites) {
    AutoX509 made = pki->Load("aliceuser");
    // A missing extension gives index -1, for which X509_get_ext returns null, so the assertion
    // catches it. The pointer belongs to the certificate and must not be freed.
    X509_EXTENSION* theirs = X509_get_ext(made, X509_get_ext_by_NID(made, CustomSiteUserRole("").extensionNID, -1));
    ASSERT_NE(theirs, nullptr);
    AutoX509Extension ours = MakeRoleExtension(CustomSiteUserRole("SiteA"));
    unsigned char* a = nullptr;
    unsigned char* b = nullptr;
    // With a null output pointer i2d allocates the buffer itself, hence the OPENSSL_free below.
    // The encodings cover identifier, critical flag and value, and are compared with explicit
    // lengths because DER may contain zero bytes.
    const int lengthA = i2d_X509_EXTENSION(theirs, &a);
    const int lengthB = i2d_X509_EXTENSION(ours, &b);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(a), lengthA), std::string(reinterpret_cast<char*>(b), lengthB));
    OPENSSL_free(a);
    OPENSSL_free(b);

    AutoX509 plain = pki->Load("operator");
    // No key is involved, so the certificate is not signed again; GrantsRole is expected to read
    // the extension regardless of that.
    AddRoleExtension(plain, CustomSiteOwnerRole("SiteB"));
    EXPECT_TRUE(GrantsRole(plain, CustomSiteOwnerRole("SiteB")));
    EXPECT_FALSE(GrantsRole(plain, CustomSiteOwnerRole("SiteA")));
}

TEST_F(RoleAuthorizationTest, TheGrantorIsTheIssuerWhoseKeySigned) {
    AutoX509 role = pki->Load("aliceuser");
    AutoX509 byAlice = pki->Load("alicebyalice");
    struct Case {
        const char* issuer;
        X509* certificate;
        bool grantor;
    } cases[] = {
        {"owner", role, true},
        {"registrar", role, false},
        {"stranger", role, false},  // the owner's subject, another key
        {"alice", byAlice, true},   // no certificate-signing key usage: tolerated
        {"owner", byAlice, false},
    };
    // Name and key must both fit: the registrar fails on the name, the stranger on the key alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.issuer);
        AutoX509 issuer = pki->Load(c.issuer);
        EXPECT_EQ(IsAuthorizationGrantor(c.certificate, issuer), c.grantor);
    }
    EXPECT_FALSE(IsAuthorizationGrantor(nullptr, role));
    EXPECT_FALSE(IsAuthorizationGrantor(role, nullptr));
    // The stranger stands before the owner on purpose. A search by subject alone would stop at
    // index 1; the one that also checks the key goes on to index 2.
    AutoX509Stack candidates = pki->Stack({"registrar", "stranger", "owner", "root"});
    X509* found = FindAuthorizationGrantor(role, candidates);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(X509_cmp(found, candidates.At(2)), 0);
    EXPECT_EQ(FindAuthorizationGrantor(role, nullptr), nullptr);

    AutoX509Stack supporting = pki->Stack({"aliceuser", "owner", "registrar"});
    AutoX509Stack store = pki->Stack({"root"});
    FakeRolePolicy policy(store.At(0));
    // The chain starts at the grantor and leaves out the role certificate itself: owner,
    // registrar, root makes 3. The root is not among the supporting certificates, so it has to
    // come from the policy's store.
    AutoX509Stack chain = BuildAuthorizationGrantorChain(role, supporting, policy.TrustedCertificates());
    ASSERT_EQ(chain.Count(), 3);
    EXPECT_EQ(X509_cmp(chain.At(0), supporting.At(1)), 0);
    EXPECT_EQ(X509_cmp(chain.At(2), store.At(0)), 0);
}

TEST_F(RoleAuthorizationTest, RoleCertificatesUnderThePolicy) {
    AutoX509Stack root = pki->Stack({"root"});
    AutoX509Stack identity = pki->Stack({"alice", "owner", "registrar", "root"});
    const ZIVRole user = CustomSiteUserRole("SiteA");
    struct Case {
        const char* name;
        std::vector<std::string> supporting;
        bool authorized;
    } cases[] = {
        {"granted", {"aliceuser", "owner", "registrar"}, true},
        {"grantor found further on", {"registrar", "aliceuser", "owner"}, true},
        {"no supporting certificates", {}, false},
        {"no grantor among them", {"aliceuser", "registrar"}, false},
        {"another subject", {"operatoruser", "owner", "registrar"}, false},
        {"another role", {"aliceowner", "owner", "registrar"}, false},
        {"critical role extension", {"alicecritical", "owner", "registrar"}, false},
        {"grantor chain does not verify", {"alicestranger", "stranger", "strangereg"}, false},
        {"a bad candidate before a good one", {"alicestranger", "stranger", "strangereg", "aliceuser", "owner",
                                               "registrar"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new policy for each row, so that the recorded grants start from zero.
        FakeRolePolicy policy(root.At(0));
        AutoX509Stack supporting = pki->Stack(c.supporting);
        // In the last row alicestranger fails first and the search must go on to aliceuser. The
        // single recorded grant then shows that the policy was never asked about the failed
        // candidate.
        EXPECT_EQ(IsRoleAuthorized(user, policy, identity, supporting), c.authorized);
        if (!c.authorized) continue;
        // Fatal, because the lines below read element 0.
        ASSERT_EQ(policy.grants.size(), 1u);
        // Owner, registrar and root; the supporting lists hold no root, so the third comes from
        // the trusted store.
        EXPECT_EQ(policy.grantorChainLengths[0], 3);
        AutoX509 owner = pki->Load("owner");
        char expected[256];
        EXPECT_EQ(policy.grantorSubjects[0], X509_NAME_oneline(X509_get_subject_name(owner), expected, sizeof expected));
        // The pointers are compared: the policy is handed the caller's own chain and not a copy.
        EXPECT_EQ(policy.grants[0].identityChain, identity.Get());
        EXPECT_EQ(policy.grants[0].role->extensionNID, user.extensionNID);
    }
    FakeRolePolicy policy(root.At(0));
    EXPECT_FALSE(IsRoleAuthorized(user, policy, identity, nullptr));
}

TEST_F(RoleAuthorizationTest, ThePolicyDecidesStandingIdentityAndGrant) {
    AutoX509Stack root = pki->Stack({"root"});
    AutoX509Stack identity = pki->Stack({"alice", "owner", "registrar", "root"});
    AutoX509Stack supporting = pki->Stack({"aliceuser", "owner", "registrar"});
    const ZIVRole user = CustomSiteUserRole("SiteA");

    FakeRolePolicy derives(root.At(0));
    // A role that derives from the identity needs no role certificate, so null supporting
    // certificates are enough.
    derives.derives = [](const ZIVRole&, STACK_OF(X509)*) { return true; };
    EXPECT_TRUE(IsRoleAuthorized(user, derives, identity, nullptr));
    // The derivation still answers true here and the supporting certificates would grant the role,
    // yet missing standing overrides both.
    derives.standing = [](STACK_OF(X509)*) { return false; };
    EXPECT_FALSE(IsRoleAuthorized(user, derives, identity, supporting));  // no standing: nothing else counts

    FakeRolePolicy throwing(root.At(0));
    // The exception is contained and the search falls through to the role certificates, where
    // aliceuser grants the role.
    throwing.derives = [](const ZIVRole&, STACK_OF(X509)*) -> bool { throw CertificateRevoked(); };
    EXPECT_TRUE(IsRoleAuthorized(user, throwing, identity, supporting));  // counts as not derived

    FakeRolePolicy refusing(root.At(0));
    refusing.grant = false;
    EXPECT_FALSE(IsRoleAuthorized(user, refusing, identity, supporting));
    EXPECT_EQ(refusing.grants.size(), 1u);

    FakeRolePolicy grantorWithoutStanding(root.At(0));
    // Recognizes the identity's chain by its address, so only the grantor's chain is refused. The
    // empty grants show that a grantor's standing is settled before the policy is asked about the
    // grant.
    grantorWithoutStanding.standing = [&](STACK_OF(X509) * chain) { return chain == identity.Get(); };
    EXPECT_FALSE(IsRoleAuthorized(user, grantorWithoutStanding, identity, supporting));
    EXPECT_TRUE(grantorWithoutStanding.grants.empty());

    FakeRolePolicy standingThrows(root.At(0));
    // Unlike an exception from the derivation, one thrown while judging standing reaches the
    // caller.
    standingThrows.standing = [](STACK_OF(X509)*) -> bool { throw CertificateRevoked(); };
    EXPECT_THROW(IsRoleAuthorized(user, standingThrows, identity, supporting), CertificateRevoked);
}

TEST_F(RoleAuthorizationTest, RevokedRoleCertificatesAndGrantorsDoNotCount) {
    AutoX509Stack root = pki->Stack({"root"});
    AutoX509Stack identity = pki->Stack({"alice", "owner", "registrar", "root"});
    AutoX509Stack supporting = pki->Stack({"aliceuser", "owner", "registrar"});
    const ZIVRole user = CustomSiteUserRole("SiteA");
    FakeRolePolicy policy(root.At(0));

    StoreCRL("ownercrl", "owner");  // the role certificate revoked by its grantor
    EXPECT_FALSE(IsRoleAuthorized(user, policy, identity, supporting));
    // A revoked role certificate yields an empty chain, while the revoked grantor below makes the
    // same function throw.
    EXPECT_TRUE(BuildAuthorizationGrantorChain(supporting.At(0), supporting, policy.TrustedCertificates()).IsEmpty());

    // Without this the owner's list would still revoke aliceuser, and the second half would pass
    // whatever happened to the grantor.
    X509RevocationStore::The().Clear();
    StoreCRL("registrarcrl", "registrar");  // the grantor itself revoked
    EXPECT_THROW(BuildAuthorizationGrantorChain(supporting.At(0), supporting, policy.TrustedCertificates()),
                 CertificateRevoked);
    // The exception just seen is contained here and costs only this candidate; with no other
    // candidate left the answer is false.
    EXPECT_FALSE(IsRoleAuthorized(user, policy, identity, supporting));
}

TEST_F(RoleAuthorizationTest, IndirectListsWithdrawRolesWhenTheirRevokerCounts) {
    AutoX509Stack root = pki->Stack({"root"});
    AutoX509Stack identity = pki->Stack({"alice", "owner", "registrar", "root"});
    AutoX509Stack supporting = pki->Stack({"aliceuser", "owner", "registrar"});
    const ZIVRole user = CustomSiteUserRole("SiteA");

    StoreCRL("withdrawn", "registrar");
    FakeRolePolicy policy(root.At(0));
    EXPECT_TRUE(IsRoleGrantingCertificateIndirectlyRevoked(user, policy, identity, supporting.At(0), supporting));
    EXPECT_EQ(policy.revokerChainLength, 2);  // registrar, root
    EXPECT_FALSE(IsRoleAuthorized(user, policy, identity, supporting));

    FakeRolePolicy refusing(root.At(0));
    // The list is found but the policy does not believe it, so the role stands. The count below
    // proves that the policy was really asked.
    refusing.revoke = false;
    EXPECT_TRUE(IsRoleAuthorized(user, refusing, identity, supporting));
    EXPECT_GT(refusing.revocationsAsked, 0);

    FakeRolePolicy noStanding(root.At(0));
    // Length tells the chains apart: the identity's has 4 certificates, the grantor's 3 and the
    // revoker's 2, so only the revoker loses standing. The revocation question is then never put.
    noStanding.standing = [&](STACK_OF(X509) * chain) { return sk_X509_num(chain) != 2; };
    EXPECT_TRUE(IsRoleAuthorized(user, noStanding, identity, supporting));
    EXPECT_EQ(noStanding.revocationsAsked, 0);

    struct Case {
        const char* crl;
        const char* signer;
    } ignored[] = {{"nosupport", "registrar"}, {"strangewithdrawn", "strangereg"}};
    // One list brings no certificates for its revoker, the other's revoker does not lead to the
    // test root. Both drop out before the policy is asked about the revocation, and the role
    // remains granted.
    for (const Case& c : ignored) {
        SCOPED_TRACE(c.crl);
        X509RevocationStore::The().Clear();
        StoreCRL(c.crl, c.signer);
        FakeRolePolicy fresh(root.At(0));
        EXPECT_FALSE(IsRoleGrantingCertificateIndirectlyRevoked(user, fresh, identity, supporting.At(0), supporting));
        EXPECT_EQ(fresh.revocationsAsked, 0);
        EXPECT_TRUE(IsRoleAuthorized(user, fresh, identity, supporting));
    }
}

}  // namespace
