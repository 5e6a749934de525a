// The action signature check against a PKI made by `openssl` at test time:
// an action-site masthead signed by the site owner, content files signed
// (`openssl smime`) by publishers under that owner with and without a
// "DBName:" entry, by an operator, by the publisher of another owner, and
// by a publisher whose issuer (the owner's reissued certificate) reaches
// the agent only among the site's certificate files; a file changed after
// signing; signatures carrying the intended-site and action-authorization
// attributes (OpenSSL's PKCS7_sign). Sites live in a scratch storage root.
#include <gtest/gtest.h>

#include <openssl/pkcs7.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "actions/lifecycle/VerifyActionSignature.h"
#include "crypto/CryptoFiles.h"
#include "crypto/masthead/TavrelCertificate.h"
#include "crypto/openssl/pkcs7/AutoBIO.h"
#include "crypto/openssl/pkcs7/AutoEVP_PKEY.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/trust/roles/OwnObjectIdentifiers.h"
#include "evaluation/content/MessageFile.h"
#include "sites/Site.h"
#include "sites/SiteMapHolder.h"
#include "support/MastheadTestPKI.h"
#include "support/RuntimeStateOverrides.h"

namespace {

using mastheadtest::MastheadPKI;

// MIME headers, a blank line, then the body. The setup searches the signed file for "the action"
// in this body, so a new text has to keep those words or the suite stops at its assertion.
constexpr const char* cContent = "Content-Type: text/plain\n\nthe action\n";
// MakeSite appends the site's name, so "actionsite" gets a URL ending in "quellport/actionsite".
// That last part is the tag the intended-site attribute is compared with.
constexpr const char* cSites = "http://relay.example.com:52311/cgi-bin/quellport/";
// What the signer text holds until the check fills it.
constexpr const char* cUnchanged = "(unchanged)";

// Certificates and signed files are made once per suite, since every key and signature is costly
// to set up and the tests can share them. The storage root, trust anchor and masthead path are set
// anew for each test by the members below, so one test's sites and files don't reach the next.
class VerifyActionSignatureTest : public ::testing::Test {
protected:
    // Order matters: an issuer has to exist before anything is issued or signed under it, and the
    // masthead needs the owner's key.
    static void SetUpTestSuite() {
        InitializeOpenSSL(false);
        pki = new MastheadPKI();
        cryptotest::TestPKI& raw = pki->PKI();
        pki->Owner("owner", "action", MastheadPKI::StandardOwnerSubject(), "1002");
        pki->Sign(mastheadtest::MastheadProper(mastheadtest::ProductFamilyHeaders(), {{"text/plain", "", "About"}}),
                  "owner", {"action"}, "masthead");
        raw.Issue("dbname", "/CN=Console Operator/name=DBName:jsmith", "owner", cryptotest::cLeaf, 20, 3650);
        raw.Issue("plain", "/CN=Plain Publisher", "owner", cryptotest::cLeaf, 21, 3650);
        // The 7 given here is the number the "opsite7" site carries in its SiteType. The subject
        // has two "name" entries; the signer text expected later is "op7", so the entry with the
        // "DBName:" prefix counts and the "Type:" one does not.
        raw.Issue("operator7", "/CN=Operator Seven/name=Type:Operator/name=DBName:op7", "owner", cryptotest::cLeaf, 7,
                  3650);
        // Another owner under the same registrar, with a key of its own.
        pki->Owner("other_owner", "action", MastheadPKI::StandardOwnerSubject(), "1003");
        // The DBName entry is there on purpose: a refused signer must leave the signer text alone,
        // so "intruder" must not turn up in a result.
        raw.Issue("foreign", "/CN=Foreign Publisher/name=DBName:intruder", "other_owner", cryptotest::cLeaf, 22, 3650);
        // The owner reissued under a new name (same key, serial number and
        // gather URL: the same owner to the policy), which the masthead does
        // not carry; its publisher's chain needs it.
        mastheadtest::Subject renewed = MastheadPKI::StandardOwnerSubject();
        // Relies on the first subject entry being the common name. With a different subject, the
        // masthead's own owner certificate can't stand in as issuer of the "late" publisher,
        // although the key is the same.
        renewed[0].second = "Test Site Owner Reissued";
        pki->Owner("renewed_owner", "action", renewed, "1002", 3650, "owner");
        raw.Issue("late", "/CN=Late Publisher", "renewed_owner", cryptotest::cLeaf, 23, 3650, "", "owner");

        // Each signer yields a file "signed_" plus its name. The empty list adds no further
        // certificates, which is why "signed_late" depends on what lies in the site's directory.
        for (const char* signer : {"dbname", "plain", "operator7", "foreign", "late", "owner"}) {
            pki->Sign(cContent, signer, {}, std::string("signed_") + signer);
        }
        // The same signature over other bytes.
        std::string forged = testsupport::ReadWholeFile(pki->Path("signed_dbname"));
        // The signed text stands readable in the file, so it can be changed in place. Old and new
        // words are both 10 characters long and differ in one byte (space to underscore), so the
        // MIME structure stays intact and only the signed content no longer matches.
        const size_t at = forged.find("the action");
        ASSERT_NE(at, std::string::npos);
        forged.replace(at, 10, "the_action");
        testsupport::WriteWholeFile(pki->Path("forged"), forged);
    }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }

    // Runs before the fixture's members are destroyed, so the sites go while their storage
    // directory and the overrides still exist. The test's own Site objects are dropped first, then
    // the global site state.
    void TearDown() override {
        m_sites.clear();
        Site::ReleaseAll();
        SiteMapHolder::ReleaseAll();
    }

    // The fixture owns the site. The reference stays good when later calls grow the vector,
    // because only the unique_ptrs move; tests hold several at once. A non-empty url is used as it
    // stands, without the cSites prefix.
    Site& MakeSite(const std::string& name, const SiteType& type, const std::string& url = "") {
        const std::string text = url.empty() ? cSites + name : url;
        m_sites.push_back(std::make_unique<Site>(Stringy(name.c_str()), URL(ConstData(text)), type, Stringy()));
        return *m_sites.back();
    }
    // The master action site has 0 where operator sites have their operator's number, such as 7 or
    // 8.
    Site& ActionSite() { return MakeSite("actionsite", SiteType(true, 0, nullptr, nullptr)); }
    static std::string Directory(const Site& site) { return site.SiteDirectory().FullPathName(); }

    // The check of the named signed file copied into the site's directory;
    // the signer text as the check left it.
    struct Outcome {
        bool verified;
        std::string signer;
    };
    // With a null site the file goes into the test's scratch directory instead. Repeated checks
    // overwrite the earlier copy. The signer starts as cUnchanged, not empty, so a check that
    // cleared the text on refusal would be noticed.
    Outcome Check(const std::string& signedFile, const Site* site) {
        const std::string path = (site ? Directory(*site) : m_dir.Path()) + "/" + signedFile + ".zkm";
        testsupport::WriteWholeFile(path, testsupport::ReadWholeFile(pki->Path(signedFile)));
        MessageFile file(nullptr, FileLocation(path.c_str()));
        Stringy signer(cUnchanged);
        const bool verified = VerifyActionSignature(file, site, signer);
        return {verified, signer.CString()};
    }

    // A signature over the content by the "dbname" publisher with our own
    // signed attributes: the site it is meant for (null: none) and whether it
    // may sign actions (-1: no attribute), as a multipart/signed file.
    static void SignWithAttributes(const std::string& out, const char* intendedSite, int mayAct) {
        AutoX509 certificate = pki->Load("dbname");
        AutoEVP_PKEY key = cryptotest::LoadKey(pki->Path("dbname.key"));
        // PKCS7_PARTIAL keeps the structure open so that a signer and its attributes can be added
        // before anything is signed. PKCS7_DETACHED leaves the content out of the signature, which
        // gives the multipart/signed form.
        const int flags = PKCS7_DETACHED | PKCS7_PARTIAL;
        PKCS7* signature = PKCS7_sign(nullptr, nullptr, nullptr, nullptr, flags);
        ASSERT_NE(signature, nullptr);
        // The returned info belongs to the signature and is released with it. The signer's
        // certificate is added to the structure too, as PKCS7_NOCERTS is not set.
        PKCS7_SIGNER_INFO* info = PKCS7_sign_add_signer(signature, certificate, key, EVP_sha1(), flags);
        ASSERT_NE(info, nullptr);
        if (intendedSite) {
            ASN1_OCTET_STRING* site = ASN1_OCTET_STRING_new();
            ASN1_OCTET_STRING_set(site, reinterpret_cast<const unsigned char*>(intendedSite),
                                  static_cast<int>(std::strlen(intendedSite)));
            // On success the attribute takes over the string, so it is not freed here.
            PKCS7_add_signed_attribute(info, ZIVIntendedSiteNID(), V_ASN1_OCTET_STRING, site);
        }
        // For a boolean, OpenSSL reads the pointer itself as the value: 0 becomes a null pointer
        // and is stored as FALSE, 1 as TRUE. Nothing is dereferenced.
        if (mayAct >= 0) {
            PKCS7_add_signed_attribute(info, ZIVActionAuthorizationNID(), V_ASN1_BOOLEAN,
                                       reinterpret_cast<void*>(static_cast<intptr_t>(mayAct)));
        }
        AutoBIO content = NewBIO(ConstData(cContent));
        // Digests the content and signs it together with the attributes, so attributes added after
        // this call would not be covered.
        ASSERT_EQ(PKCS7_final(signature, content, flags), 1);
        // PKCS7_final has read the first BIO to its end; writing the file needs the text once more
        // from the start.
        AutoBIO again = NewBIO(ConstData(cContent));
        BIO* file = BIO_new_file(out.c_str(), "w");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(SMIME_write_PKCS7(file, signature, again, flags), 1);
        // Closing the BIO flushes the file, which Check reads next.
        BIO_free(file);
        PKCS7_free(signature);
    }

    static MastheadPKI* pki;
    // Declaration order counts from here on: m_storage uses the path of m_dir, and m_anchor uses
    // m_root. Destruction runs the other way, so each override ends before what it refers to.
    testsupport::TempDir m_dir;
    testsupport::StoragePathOverride m_storage{m_dir.Path()};
    AutoX509 m_root = pki->Load("root");
    TrustAnchorOverride m_anchor{m_root};
    testsupport::ActionMastheadPathOverride m_masthead{pki->Path("masthead")};
    std::vector<std::unique_ptr<Site>> m_sites;
};

MastheadPKI* VerifyActionSignatureTest::pki = nullptr;

TEST_F(VerifyActionSignatureTest, WhoMaySignAnAction) {
    Site& master = ActionSite();
    Site& operatorSeven = MakeSite("opsite7", SiteType(true, 7, "Seven", nullptr));
    Site& operatorEight = MakeSite("opsite8", SiteType(true, 8, "Eight", nullptr));
    struct Row {
        const char* name;
        const char* file;
        Site* site;
        bool verified;
        std::string signer;
    };
    // The three operator rows use one file and differ only in the site: number 0 refuses, 7
    // accepts, 8 refuses. The signature is therefore good in all three, and the site decides.
    const Row rows[] = {
        {"a signer with a DBName entry: that name", "signed_dbname", &master, true, "jsmith"},
        {"a signer without one: its common name", "signed_plain", &master, true, "Plain Publisher"},
        {"the site owner itself", "signed_owner", &master, true, "Test Site Owner"},
        {"the publisher of an owner the masthead does not name", "signed_foreign", &master, false, cUnchanged},
        {"a file changed after signing", "forged", &master, false, cUnchanged},
        {"an operator on the master action site", "signed_operator7", &master, false, cUnchanged},
        {"an operator on its own operator site", "signed_operator7", &operatorSeven, true, "op7"},
        {"an operator on another operator's site", "signed_operator7", &operatorEight, false, cUnchanged},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome outcome = Check(row.file, row.site);
        EXPECT_EQ(outcome.verified, row.verified);
        EXPECT_EQ(outcome.signer, row.signer);
    }
}

TEST_F(VerifyActionSignatureTest, RefusedWithoutASiteTagOrAVerifiedMasthead) {
    EXPECT_FALSE(Check("signed_dbname", nullptr).verified);
    // Here the whole URL is "untagged", with no path from which a tag could be taken. The same
    // signed file passes on a normal action site below.
    EXPECT_FALSE(Check("signed_dbname", &MakeSite("untagged", SiteType(true, 0, nullptr, nullptr), "untagged"))
                     .verified);

    Site& site = ActionSite();
    // Shows that file and site pass under the normal masthead, so each refusal below comes from
    // the one thing its block changes.
    ASSERT_TRUE(Check("signed_dbname", &site).verified);
    {
        // Each override lasts to the end of its block and then gives way to the fixture's
        // masthead. No path at all and a path to a file that does not exist are separate cases.
        testsupport::ActionMastheadPathOverride none(std::nullopt);
        const Outcome outcome = Check("signed_dbname", &site);
        EXPECT_FALSE(outcome.verified);
        EXPECT_EQ(outcome.signer, cUnchanged);
    }
    {
        testsupport::ActionMastheadPathOverride missing(m_dir / "missing.afxm");
        EXPECT_FALSE(Check("signed_dbname", &site).verified);
    }
    {
        // A masthead that is not signed at all.
        testsupport::WriteWholeFile(m_dir / "unsigned.afxm", testsupport::ReadWholeFile(pki->Path("masthead.content")));
        testsupport::ActionMastheadPathOverride unsignedMasthead(m_dir / "unsigned.afxm");
        EXPECT_FALSE(Check("signed_dbname", &site).verified);
    }
    {
        // Under another trust anchor the masthead's chain is no longer trusted.
        AutoX509 stranger = pki->Load("action");
        // "action" is the certificate that issued the owner's, so it belongs to the masthead's
        // chain. Even so, it does not serve as anchor in place of the root.
        TrustAnchorOverride otherAnchor(stranger);
        EXPECT_FALSE(Check("signed_dbname", &site).verified);
    }
    // Passing again shows that the earlier refusals left nothing behind that affects a later
    // check.
    EXPECT_TRUE(Check("signed_dbname", &site).verified);
}

// The "late" publisher verifies only if the reissued owner is found in the site's directory, so
// its result tells which of the files placed there were used.
TEST_F(VerifyActionSignatureTest, ExtraCertificatesFromTheSiteDirectory) {
    struct Entry {
        std::string name;
        std::string bytes;
        bool directory = false;
    };
    const std::string renewed = testsupport::ReadWholeFile(pki->PKI().Pem("renewed_owner"));
    const std::string root = testsupport::ReadWholeFile(pki->PKI().Pem("root"));
    // The set file holding the reissued owner and the registrar.
    const std::string storeFile = m_dir / "CertStore.dat";
    ASSERT_EQ(testsupport::RunPython("actions/lifecycle/cert_store.py",
                                     {storeFile, pki->PKI().Pem("renewed_owner"), pki->PKI().Pem("action")})
                  .exitCode,
              0);
    const std::string store = testsupport::ReadWholeFile(storeFile);
    struct Row {
        const char* name;
        std::vector<Entry> entries;
        bool lateVerified;
    };
    // Individual _crt.dat files come first, and CertStore.dat counts only when none of them can be
    // read. In the root_crt.dat row the set file holds the needed certificate, yet the check fails
    // because the readable root file keeps it from being used. The row with PEM text under the
    // name CertStore.dat fails although the same bytes work as renewed_crt.dat.
    const Row rows[] = {
        {"no certificate files: no extra certificates", {}, false},
        {"the reissued owner in a certificate file", {{"renewed_crt.dat", renewed}}, true},
        {"beside an unreadable certificate file",
         {{"a_crt.dat", "no certificate\n"}, {"renewed_crt.dat", renewed}},
         true},
        {"the reissued owner only in the set file", {{"CertStore.dat", store}}, true},
        {"no certificate file readable: the set file",
         {{"broken_crt.dat", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"},
          {"empty_crt.dat", ""},
          {"folder_crt.dat", "", true},
          {"CertStore.dat", store}},
         true},
        {"a readable certificate file keeps the set file unread",
         {{"root_crt.dat", root}, {"CertStore.dat", store}},
         false},
        {"an unreadable set file", {{"CertStore.dat", renewed}}, false},
        {"a name that does not end in _crt.dat", {{"renewed_crt.dat.old", renewed}, {"renewed.dat", renewed}}, false},
    };
    int count = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a new name, "site1", "site2" and so on, so certificate files from an
        // earlier row can't help a later one.
        Site& site = MakeSite("site" + std::to_string(++count), SiteType(true, 0, nullptr, nullptr));
        for (const Entry& entry : row.entries) {
            const std::string path = Directory(site) + "/" + entry.name;
            if (entry.directory) {
                std::filesystem::create_directory(path);
            } else {
                testsupport::WriteWholeFile(path, entry.bytes);
            }
        }
        const Outcome late = Check("signed_late", &site);
        EXPECT_EQ(late.verified, row.lateVerified);
        EXPECT_EQ(late.signer, row.lateVerified ? "Late Publisher" : cUnchanged);
        // A signer whose chain the masthead completes needs none of them.
        EXPECT_TRUE(Check("signed_dbname", &site).verified);
    }
}

TEST_F(VerifyActionSignatureTest, TheSignersIntentCounts) {
    Site& site = ActionSite();
    struct Row {
        const char* name;
        const char* intendedSite;
        int mayAct;
        bool verified;
    };
    // Both attributes are optional, but one that is present has to agree: "actionsite" with 1
    // passes, the same tag with 0 is refused.
    const Row rows[] = {
        {"no attributes", nullptr, -1, true},
        {"meant for this site's tag", "actionsite", -1, true},
        {"meant for another site", "opsite7", -1, false},
        {"the tag's letter case counts", "ActionSite", -1, false},
        {"allowed to sign actions", "actionsite", 1, true},
        {"not allowed to sign actions", "actionsite", 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Overwrites the same file for each row; Check then copies it into the site's directory.
        // The signer is always the "dbname" publisher, hence "jsmith" wherever a row verifies.
        SignWithAttributes(pki->Path("with_attributes"), row.intendedSite, row.mayAct);
        const Outcome outcome = Check("with_attributes", &site);
        EXPECT_EQ(outcome.verified, row.verified);
        EXPECT_EQ(outcome.signer, row.verified ? "jsmith" : cUnchanged);
    }
}

}  // namespace
