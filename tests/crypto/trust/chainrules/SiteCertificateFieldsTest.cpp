// The readers of site certificate fields on certificates made by `openssl`
// at test time (name entries with heads, the administrator type, serial
// numbers of every shape, chain positions), ConstDataToUint32 in both
// forms, the trust-anchor seam and IsCertificateAuthorizedToPublish over
// the chains a real masthead authorized.
#include <gtest/gtest.h>

#include <string>

#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/trust/chainrules/CertificateNotAuthorizedToPublish.h"
#include "sites/masthead/ConstDataToUint32.h"
#include "crypto/trust/chainrules/IsCertificateAuthorizedToPublish.h"
#include "crypto/masthead/MastheadHeaderSetMaker.h"
#include "crypto/masthead/MastheadPartLocator.h"
#include "crypto/masthead/MastheadSignaturePolicy.h"
#include "crypto/masthead/ReadMasthead.h"
#include "crypto/trust/chainrules/SiteCertificateFields.h"
#include "crypto/masthead/TavrelCertificate.h"
#include "support/MastheadTestPKI.h"

namespace {

using mastheadtest::MastheadPKI;

std::string Text(ConstData data) { return std::string(data.Chars(), data.Length()); }

class SiteCertificateFieldsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitializeOpenSSL(false);
        pki = new MastheadPKI();
        pki->Owner("owner", "vornix", MastheadPKI::StandardOwnerSubject(), "1001");
        pki->Owner("two_servers", "action",
                   {{"CN", "Two"}, {"name", "Server:first.example.com"}, {"name", "Server:second.example.com"},
                    {"name", "Type:Administrator"}},
                   "1002");
        pki->Owner("typed_lower", "action", {{"CN", "Lower"}, {"name", "Type:administrator"}}, "1003");
        pki->Owner("typed_operator", "action", {{"CN", "Op"}, {"name", "Type:Operator"}}, "1004");
        pki->Owner("typed_empty", "action", {{"CN", "Empty"}, {"name", "Type:"}}, "1005");
        pki->Owner("serial_max", "action", {{"CN", "Max"}}, "4294967295");
        pki->Owner("serial_zero", "action", {{"CN", "Zero"}}, "0");
        pki->Owner("serial_negative", "action", {{"CN", "Negative"}}, "-7");
        pki->Owner("serial_five_bytes", "action", {{"CN", "Five"}}, "0x0100000000");
        // A second owner certificate: the same key, serial and gather URL,
        // another name (a reissue); and one with another key.
        pki->Owner("reissued", "vornix",
                   {{"CN", "Renamed Owner"},
                    {"O", mastheadtest::cOrganization},
                    {"name", std::string("GatherURL:") + mastheadtest::cGatherURL}},
                   "1001", 365, "owner");
        pki->Owner("other_key", "vornix", MastheadPKI::StandardOwnerSubject(), "1001", 3650, "other_owner_key");
        pki->PKI().Issue("publisher", "/CN=Publisher", "owner", cryptotest::cLeaf, 3001);
        pki->PKI().Issue("publisher_other", "/CN=Publisher", "other_key", cryptotest::cLeaf, 3002, 3650, "publisher",
                         "other_owner_key");
        pki->Sign(mastheadtest::MastheadProper(mastheadtest::ProductFamilyHeaders(), {{"text/plain", "", "About"}}),
                  "owner", {"vornix"}, "masthead");
    }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }
    static MastheadPKI* pki;
};

MastheadPKI* SiteCertificateFieldsTest::pki = nullptr;

TEST_F(SiteCertificateFieldsTest, NameEntriesWithHeads) {
    AutoX509 owner = pki->Load("owner");
    EXPECT_EQ(Text(Server(owner)), mastheadtest::cServer);
    EXPECT_EQ(Text(GatherURL(owner)), mastheadtest::cGatherURL);
    EXPECT_EQ(Text(SiteName(owner)), mastheadtest::cSiteName);
    EXPECT_EQ(Text(CommonName(owner)), "Test Site Owner");
    EXPECT_TRUE(AdministratorType(owner).IsEmpty());
    EXPECT_EQ(Text(FirstNameWithHead(owner, "GatherURL:http://")), "relay.example.com:52311/cgi-bin/quellport/ZIVGatherMirror.exe");
    EXPECT_TRUE(FirstNameWithHead(owner, "Nothing:").IsEmpty());
    EXPECT_TRUE(FirstNameWithHead(nullptr, "Server:").IsEmpty());
    EXPECT_TRUE(CommonName(nullptr).IsEmpty());

    AutoX509 twoServers = pki->Load("two_servers");
    EXPECT_EQ(Text(Server(twoServers)), "first.example.com");
    EXPECT_EQ(Text(AdministratorType(twoServers)), "Administrator");
}

TEST_F(SiteCertificateFieldsTest, AdministratorType) {
    struct Row {
        const char* certificate;
        bool administrator;
    };
    const Row rows[] = {
        {"owner", true},            // no "Type:" entry
        {"two_servers", true},      // "Administrator"
        {"typed_empty", true},      // "Type:" with nothing after it
        {"typed_lower", false},     // the comparison is byte for byte
        {"typed_operator", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.certificate);
        AutoX509 certificate = pki->Load(row.certificate);
        EXPECT_EQ(IsAdministrator(certificate), row.administrator);
    }
}

TEST_F(SiteCertificateFieldsTest, SerialNumbers) {
    struct Row {
        const char* certificate;
        uint32_t serial;
    };
    const Row rows[] = {
        {"owner", 1001},
        {"serial_max", 4294967295u},  // four magnitude bytes (DER adds a leading 0)
        {"serial_zero", 0},
        {"serial_negative", 0},
        {"serial_five_bytes", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.certificate);
        AutoX509 certificate = pki->Load(row.certificate);
        EXPECT_EQ(SerialNumber(certificate), row.serial);
    }
    EXPECT_EQ(SerialNumber(nullptr), 0u);
}

TEST_F(SiteCertificateFieldsTest, ChainPositions) {
    AutoX509Stack four = pki->Chain({"publisher", "owner", "vornix", "root"});
    EXPECT_EQ(Text(CommonName(RootCertificate(four))), "Test Masthead Root");
    EXPECT_EQ(Text(CommonName(RegistrarCertificate(four))), "VornixSite Registrar: Test Products");
    EXPECT_EQ(Text(CommonName(OwnerCertificate(four))), "Test Site Owner");
    AutoX509Stack two = pki->Chain({"vornix", "root"});
    EXPECT_NE(RegistrarCertificate(two), nullptr);
    EXPECT_EQ(OwnerCertificate(two), nullptr);
    EXPECT_EQ(RootCertificate(nullptr), nullptr);
    EXPECT_EQ(VornixSiteRegistrarName(), ConstData("VornixSite Registrar:"));
    EXPECT_EQ(ActionSiteRegistrarName(), ConstData("ActionSite Registrar:"));
}

TEST(ConstDataToUint32Test, BothForms) {
    struct Row {
        const char* text;
        uint32_t spaced;    // the form that skips spaces
        bool strictOk;      // the digits-only form
        unsigned long strict;
    };
    const Row rows[] = {
        {" 1 2 3", 123, false, 77},
        {"123", 123, true, 123},
        {"", 0, false, 0},
        {"1a", 0, false, 77},
        {"4294967295", 4294967295u, true, 4294967295ul},
        {"4294967296", 0, false, 77},
        {"99999999999999999999", 0, false, 77},
        {"-1", 0, false, 77},
        {"007", 7, true, 7},
        {"   ", 0, false, 77},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ConstDataToUint32(ConstData(row.text)), row.spaced);
        unsigned long value = 77;
        EXPECT_EQ(ConstDataToUint32(ConstData(row.text), value), row.strictOk);
        EXPECT_EQ(value, row.strict);
    }
}

TEST_F(SiteCertificateFieldsTest, TrustAnchorSeamRestoresTheBuiltInState) {
    const bool builtIn = HasTrustAnchor();
    X509* const before = builtIn ? TavrelCertificate() : nullptr;
    AutoX509 root = pki->Load("root");
    {
        TrustAnchorOverride anchor(root);
        EXPECT_TRUE(HasTrustAnchor());
        ASSERT_NE(TavrelCertificate(), nullptr);
        EXPECT_EQ(X509_cmp(TavrelCertificate(), root), 0);
        {
            TrustAnchorOverride none(nullptr);
            EXPECT_FALSE(HasTrustAnchor());
            EXPECT_EQ(TavrelCertificate(), nullptr);
        }
        EXPECT_EQ(X509_cmp(TavrelCertificate(), root), 0);
    }
    EXPECT_EQ(HasTrustAnchor(), builtIn);
    EXPECT_EQ(builtIn ? TavrelCertificate() : nullptr, before);
    EXPECT_EQ(BuiltInTrustAnchorDER().IsEmpty(), !builtIn);
}

TEST_F(SiteCertificateFieldsTest, PublishersMatchTheMastheadsAuthorizedChains) {
    AutoX509 root = pki->Load("root");
    TrustAnchorOverride anchor(root);
    MastheadHeaderSet headers;
    GuardReceiverBase guard;
    MastheadHeaderSetMaker maker(guard);
    MastheadPartSet parts;
    MastheadPartLocator locator;
    MastheadSignaturePolicy policy;
    SignatureSet signatures;
    ReadMasthead(FileLocation(pki->Path("masthead").c_str()), maker(headers, 2), locator(parts), signatures,
                 policy(headers, cProductFamilySite));
    ASSERT_EQ(signatures.AuthorizedCount(), 1u);

    struct Row {
        const char* name;
        std::vector<std::string> chain;
        bool authorized;
    };
    const Row rows[] = {
        {"the masthead's own chain", {"owner", "vornix", "root"}, true},
        {"a publisher under the owner", {"publisher", "owner", "vornix", "root"}, true},
        {"a reissued owner: same key, serial and gather URL", {"reissued", "vornix", "root"}, true},
        {"an owner with another key", {"other_key", "vornix", "root"}, false},
        {"a publisher under an owner with another key", {"publisher_other", "other_key", "vornix", "root"}, false},
        {"another registrar", {"two_servers", "action", "root"}, false},
        {"a chain of 2", {"vornix", "root"}, false},
        {"a chain of 5", {"publisher", "publisher", "owner", "vornix", "root"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AutoX509Stack chain = pki->Chain(row.chain);
        EXPECT_EQ(IsCertificateAuthorizedToPublish(signatures, chain), row.authorized);
        if (row.authorized) {
            EXPECT_NO_THROW(CheckCertificateAuthorizedToPublish(signatures, chain));
        } else {
            EXPECT_THROW(CheckCertificateAuthorizedToPublish(signatures, chain), CertificateNotAuthorizedToPublish);
        }
    }
    EXPECT_FALSE(IsCertificateAuthorizedToPublish(signatures, nullptr));
}

}  // namespace
