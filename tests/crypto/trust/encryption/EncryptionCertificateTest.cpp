// The encryption certificate of action-site mastheads signed by `openssl
// smime` under a test anchor: the part found by its content-id in any case,
// missing, empty and non-PEM parts, a consumer masthead refused, and the
// indirect revocation lists that do or do not count against the
// certificate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../CustomSitePKI.h"
#include "../../MastheadFiles.h"
#include "crypto/openssl/OpenSSLError.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/trust/encryption/EncryptionCertificate.h"
#include "crypto/trust/encryption/EncryptionCertificateRevocationPolicy.h"
#include "crypto/trust/signatures/SignatureSet.h"
#include "crypto/trust/signatures/X509RevocationStore.h"
#include "crypto/signed/SignedMessageMaker.h"
#include "crypto/masthead/TavrelCertificate.h"

namespace {

using cryptotest::CustomSitePKI;
using cryptotest::MastheadPart;
using cryptotest::MastheadProper;

const char* const cOwner = "/O=Acme/CN=Acme Actions/name=Server:relay.acme.test";

class EncryptionCertificateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitializeOpenSSL(false);
        pki = new CustomSitePKI();
        pki->SelfSigned("anchor", "/CN=Test Anchor", cryptotest::cCA, 1, 3650);
        pki->Issue("actionreg", "/CN=ActionSite Registrar: Test", "anchor", cryptotest::cCA, 2, 3650);
        pki->Issue("actionowner", cOwner, "actionreg", "siteca", 3, 3650);
        // Another certificate in the owner's name, with a key of its own.
        pki->Issue("ownertwin", cOwner, "actionreg", "siteca", 4, 3650);
        pki->Issue("revoker", "/CN=Revoker", "actionowner", "siteca", 5, 3650);
        pki->Issue("consumerreg", "/CN=Site Registration", "anchor", cryptotest::cCA, 6, 3650);
        pki->Issue("consumerowner", cOwner, "consumerreg", "siteca", 7, 3650);
        pki->Issue("encryption", "/CN=Report Encryption", "actionowner", cryptotest::cLeaf, 40);
        pki->IssueWithDates("expired", "/CN=Old Report Encryption", "actionowner", cryptotest::cLeaf,
                            "20200101000000Z", "20210101000000Z");

        // `openssl ca` keeps the owner's whole name only with -preserveDN.
        pki->MakeKey("expiredtwin");
        pki->Run("openssl req -new -config openssl.cnf -key expiredtwin.key -subj " + CustomSitePKI::Q(cOwner) +
                 " -out expiredtwin.csr");
        pki->Run("openssl ca -batch -notext -preserveDN" + pki->CAConfig("expiredtwin", "actionreg") +
                 " -in expiredtwin.csr -startdate 20200101000000Z -enddate 20210101000000Z -extfile openssl.cnf"
                 " -extensions siteca -out expiredtwin.pem");
        pki->MakeIndirectCRL("byexpiredtwin", "expiredtwin", "actionowner", "encryption", {"expiredtwin"});
        pki->MakeIndirectCRL("bytwin", "ownertwin", "actionowner", "encryption", {"ownertwin"});
        pki->MakeIndirectCRL("byowner", "actionowner", "actionowner", "encryption", {"actionowner"});
        pki->MakeIndirectCRL("byregistrar", "actionreg", "actionowner", "encryption", {"actionreg"});
        pki->MakeIndirectCRL("byrevoker", "revoker", "actionowner", "encryption", {"revoker", "actionowner"});
        pki->MakeIndirectCRL("unsupported", "ownertwin", "actionowner", "encryption", {});
        pki->MakeCRL("twinrevoked", "actionreg", true, "ownertwin");

        const std::string pem = testsupport::ReadWholeFile(pki->Pem("encryption"));
        std::string der = pki->Der("encryption");
        const std::string base64 = pki->Output("openssl base64 -in encryption.der");
        Make("masthead", "Encryption-Certificate", pem);
        Make("lowercase", "encryption-certificate", pem);
        Make("nopart", "", "");
        Make("empty", "Encryption-Certificate", "");
        Make("base64", "Encryption-Certificate", base64);
        Make("expiredcert", "Encryption-Certificate", testsupport::ReadWholeFile(pki->Pem("expired")));
        cryptotest::SignMasthead(*pki, "consumer",
                                 MastheadProper(Fields(), {{"Content-ID: Encryption-Certificate\n", pem}}),
                                 "consumerowner", {"consumerreg"});
    }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }

    static std::vector<std::pair<std::string, std::string>> Fields() {
        return {{"x-kestle-site-gather-url", "http://RELAY.acme.test:52311/cgi-bin/gather"},
                {"x-kestle-site-name", "ActionSite"},
                {"organization", "Acme"}};
    }
    static void Make(const std::string& name, const std::string& contentID, const std::string& body) {
        std::vector<MastheadPart> parts = {{"Content-Type: text/plain\n", "A description."}};
        if (!contentID.empty()) parts.push_back({"Content-Type: text/plain\nContent-ID: " + contentID + "\n", body});
        cryptotest::SignMasthead(*pki, name, MastheadProper(Fields(), parts), "actionowner", {"actionreg"});
    }

    void SetUp() override {
        anchorCertificate = pki->Load("anchor");
        anchor = std::make_unique<TrustAnchorOverride>(anchorCertificate);
        X509RevocationStore::The().Clear();
    }
    void TearDown() override { X509RevocationStore::The().Clear(); }

    static FileLocation Masthead(const std::string& name) { return FileLocation(pki->Path(name).c_str()); }

    void StoreCRL(const std::string& name, const std::string& signer) {
        AutoX509_CRL crl = pki->LoadCRL(name);
        AutoX509Stack offered = pki->Stack({signer});
        const size_t before = X509RevocationStore::The().Count();
        X509RevocationStore::The().Add(crl, offered);
        ASSERT_EQ(X509RevocationStore::The().Count(), before + 1) << name;
    }

    static CustomSitePKI* pki;
    AutoX509 anchorCertificate;
    std::unique_ptr<TrustAnchorOverride> anchor;
};

CustomSitePKI* EncryptionCertificateTest::pki = nullptr;

TEST_F(EncryptionCertificateTest, TheCertificateOfTheMastheadPart) {
    AutoX509 expected = pki->Load("encryption");
    for (const char* name : {"masthead", "lowercase"}) {
        SCOPED_TRACE(name);
        AutoX509 loaded = LoadEncryptionCertificate(Masthead(name));
        ASSERT_FALSE(loaded.IsEmpty());
        EXPECT_EQ(X509_cmp(loaded, expected), 0);
    }
    // Validity is not checked.
    AutoX509 old = LoadEncryptionCertificate(Masthead("expiredcert"));
    AutoX509 expired = pki->Load("expired");
    EXPECT_EQ(X509_cmp(old, expired), 0);
}

TEST_F(EncryptionCertificateTest, MastheadsWithoutAUsableCertificate) {
    EXPECT_THROW(LoadEncryptionCertificate(Masthead("nopart")), NoEncryptionCertificateFound);
    EXPECT_THROW(LoadEncryptionCertificate(Masthead("empty")), NoEncryptionCertificateFound);
    EXPECT_THROW(LoadEncryptionCertificate(Masthead("base64")), PEMReadX509Failed);
    EXPECT_ANY_THROW(LoadEncryptionCertificate(Masthead("does-not-exist")));
    try {
        LoadEncryptionCertificate(Masthead("consumer"));
        ADD_FAILURE() << "a consumer masthead was accepted";
    } catch (const NoAuthorizedSignature& refused) {
        EXPECT_STREQ(refused.what(), "NoAuthorizedSignature (UnacceptableMastheadType)");
    }
}

TEST_F(EncryptionCertificateTest, IndirectListsThatCount) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> crls;  // CRL, offered signer
        bool revoked;
    } rows[] = {
        {"signed in the owner's name, chain of 3", {{"bytwin", "ownertwin"}}, true},
        {"signed by the owner itself", {{"byowner", "actionowner"}}, true},
        {"signer's certificate expired", {{"byexpiredtwin", "expiredtwin"}}, true},
        {"signer's chain of 2", {{"byregistrar", "actionreg"}}, false},
        {"signer's chain of 4, another subject", {{"byrevoker", "revoker"}}, false},
        {"no supporting certificates", {{"unsupported", "ownertwin"}}, false},
        {"the signer's certificate revoked", {{"twinrevoked", "actionreg"}, {"bytwin", "ownertwin"}}, false},
        {"no list at all", {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        X509RevocationStore::The().Clear();
        for (const auto& [crl, signer] : row.crls) StoreCRL(crl, signer);
        if (row.revoked) {
            EXPECT_THROW(LoadEncryptionCertificate(Masthead("masthead")), CertificateIndirectlyRevoked);
        } else {
            EXPECT_NO_THROW(LoadEncryptionCertificate(Masthead("masthead")));
        }
    }
}

}  // namespace
