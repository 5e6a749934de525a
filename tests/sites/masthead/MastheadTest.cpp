// Masthead::Load on mastheads signed at test time by an `openssl` PKI whose
// root is the test anchor: product-family and action-site mastheads
// accepted with their values, every refusal with its exception (wrong
// registrar prefix, short chain, serial 0, Sitename mismatch, relative
// gather URL, unsigned file, no masthead), and a masthead that fails its URL
// test is not authorized.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/trust/signatures/SignatureSet.h"
#include "sites/masthead/InvalidMastheadError.h"
#include "sites/masthead/Masthead.h"
#include "evaluation/SiteMastheadReading.h"
#include "crypto/masthead/TavrelCertificate.h"
#include "support/MastheadTestPKI.h"

namespace {

using mastheadtest::MastheadPKI;
using mastheadtest::MastheadProper;

std::string Text(ConstData data) { return std::string(data.Chars(), data.Length()); }
std::string Text(const Stringy& text) { return Text(text.AsConstData()); }

// Relevant unless a clause is "false".
class ClauseGuard : public GuardReceiverBase {
public:
    using GuardReceiverBase::Receive;
    void Reset() override { m_false = false; m_clause.clear(); }
    void Start() override { m_clause.clear(); }
    void Receive(ConstData data) override { m_clause.append(data.Chars(), data.Length()); }
    void ReceiveEnd() override { m_false = m_false || m_clause == "false"; }
    bool Relevant() override { return !m_false; }

private:
    std::string m_clause;
    bool m_false = false;
};

class MastheadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitializeOpenSSL(false);
        pki = new MastheadPKI();
        const mastheadtest::Subject standard = MastheadPKI::StandardOwnerSubject();
        pki->Owner("owner", "vornix", standard, "1001");
        pki->Owner("second_owner", "vornix",
                   {{"CN", "Second Owner"},
                    {"O", mastheadtest::cOrganization},
                    {"name", std::string("GatherURL:") + mastheadtest::cGatherURL},
                    {"name", std::string("Sitename:") + mastheadtest::cSiteName}},
                   "1009", 100);
        pki->Owner("action_owner", "action", standard, "1002");
        pki->Owner("other_registrar_owner", "other", standard, "1003");
        pki->Owner("serial0_owner", "vornix", standard, "0");
        pki->Owner("other_site_owner", "vornix",
                   {{"CN", "Other"},
                    {"O", mastheadtest::cOrganization},
                    {"name", std::string("GatherURL:") + mastheadtest::cGatherURL},
                    {"name", "Sitename:Another Site"}},
                   "1004");
        pki->Owner("relative_owner", "vornix",
                   {{"CN", "Relative"},
                    {"O", mastheadtest::cOrganization},
                    {"name", "GatherURL:ZIVGatherMirror.exe"},
                    {"name", std::string("Sitename:") + mastheadtest::cSiteName}},
                   "1005");
        // Directly under the root: a chain of 2.
        pki->Owner("root_owner", "root", standard, "1006");
        // An owner whose validity ended long ago.
        cryptotest::TestPKI& raw = pki->PKI();
        raw.Run("cp owner.key expired.key");
        raw.Run("openssl req -new -config openssl.cnf -utf8 -key owner.key -subj " +
                MastheadPKI::Q(mastheadtest::SubjectText(standard)) + " -out expired.csr");
        raw.Run("openssl ca -batch -notext -preserveDN" + raw.CAConfig("expired", "vornix") +
                " -in expired.csr -startdate 20100101000000Z -enddate 20110101000000Z -extfile openssl.cnf"
                " -extensions siteowner -out expired.pem");

        std::vector<std::string> headers = mastheadtest::ProductFamilyHeaders();
        headers[0] = "x-kestle-site-name: Test%20Site";  // decoded to the owner's name
        for (const char* line :
             {"x-kestle-site-update-frequency: two WEEKS", "x-ziv-action-lock-controller: Console%20One",
              "x-ziv-action-lock-omit-site: First", "x-ziv-action-lock-omit-site: Second",
              "x-ziv-require-fips-cryptography: 7", "x-kestle-site-serial-number: 31",
              "x-kestle-site-masthead-version: 3", "subject: Site%20subject", "x-relevant-when: false",
              "x-kestle-site-report-url: http://relay.example.com/report"}) {
            headers.push_back(line);
        }
        const std::vector<mastheadtest::Part> parts = {{"text/plain", "Operator-List", "operator one"},
                                                        {"text/plain", "", "About the site"}};
        // The Sitename entry must equal the header byte for byte.
        pki->Owner("encoded_owner", "vornix",
                   {{"CN", "Encoded%20Owner"},
                    {"O", mastheadtest::cOrganization},
                    {"name", std::string("GatherURL:") + mastheadtest::cGatherURL},
                    {"name", "Sitename:Test%20Site"}},
                   "1007");
        pki->Sign(MastheadProper(headers, parts), "encoded_owner", {"vornix"}, "product");
        const std::string plain = MastheadProper(mastheadtest::ProductFamilyHeaders(), parts);
        pki->Sign(plain, "action_owner", {"action"}, "action_site");
        pki->Sign(plain, "other_registrar_owner", {"other"}, "wrong_registrar");
        pki->Sign(plain, "serial0_owner", {"vornix"}, "serial0");
        pki->Sign(plain, "other_site_owner", {"vornix"}, "sitename_mismatch");
        pki->Sign(plain, "root_owner", {}, "short_chain");
        pki->Sign(plain, "expired", {"vornix"}, "expired_owner");
        std::vector<std::string> relative = mastheadtest::ProductFamilyHeaders();
        relative[1] = "x-kestle-site-gather-url: ZIVGatherMirror.exe";
        pki->Sign(MastheadProper(relative, parts), "relative_owner", {"vornix"}, "relative_gather");
        // Two signers; the second one's chain is the last authorized.
        testsupport::WriteWholeFile(pki->Path("two.content"), plain);
        raw.Run("openssl smime -sign -md sha1 -in two.content -signer owner.pem -inkey owner.key -signer "
                "second_owner.pem -inkey second_owner.key -certfile vornix.pem -out two_signers");
        testsupport::WriteWholeFile(pki->Path("unsigned"), plain);
        pki->Sign("Content-Type: text/plain\n\nhello\n", "owner", {"vornix"}, "not_a_masthead");
    }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }
    void SetUp() override {
        root = pki->Load("root");
        anchor = std::make_unique<TrustAnchorOverride>(root);
    }
    static FileLocation File(const std::string& name) { return FileLocation(pki->Path(name).c_str()); }
    // "" when the masthead loads, else what() of the refusal.
    static std::string Refusal(Masthead& masthead, const std::string& name) {
        GuardReceiverBase guard;
        try {
            masthead.Load(File(name), File(name), guard);
        } catch (const std::exception& refused) {
            return refused.what();
        }
        return "";
    }

    static MastheadPKI* pki;
    AutoX509 root;
    std::unique_ptr<TrustAnchorOverride> anchor;
};

MastheadPKI* MastheadTest::pki = nullptr;

TEST_F(MastheadTest, FreshMastheadIsEmpty) {
    const Masthead masthead;
    EXPECT_FALSE(masthead.IsAuthorized());
    EXPECT_TRUE(masthead.Relevant());
    EXPECT_EQ(masthead.UpdatePeriod(), TimeInterval());
    EXPECT_EQ(masthead.Type(), cUnknownMastheadType);
    EXPECT_TRUE(masthead.Parts().operatorList.IsAbsent());
    EXPECT_EQ(masthead.SetCount(), 0u);
    EXPECT_FALSE(masthead.FipsRequired());
}

TEST_F(MastheadTest, ProductFamilyMastheadIsAccepted) {
    Masthead masthead;
    ClauseGuard guard;
    ASSERT_NO_THROW(masthead.Load(File("product"), File("product"), guard));
    EXPECT_TRUE(masthead.IsAuthorized());
    EXPECT_EQ(masthead.Type(), cProductFamilySite);
    EXPECT_EQ(Text(masthead.SiteName()), "Test Site");               // decoded
    EXPECT_EQ(Text(masthead.OwnerName()), "Encoded Owner");          // decoded
    EXPECT_EQ(Text(masthead.ActionLockController()), "Console%20One");  // not decoded
    EXPECT_EQ(Text(masthead.Subject()), "Site subject");
    EXPECT_EQ(Text(masthead.Organization()), mastheadtest::cOrganization);
    EXPECT_EQ(Text(masthead.GatherURL().TextWithFragment()), mastheadtest::cGatherURL);
    EXPECT_EQ(Text(masthead.ReportURL().TextWithFragment()), "http://relay.example.com/report");
    EXPECT_EQ(masthead.UpdatePeriod(), TimeInterval::Seconds(1209600));
    EXPECT_EQ(masthead.MastheadVersion(), VersionComparison::cHigher);
    EXPECT_FALSE(masthead.Relevant());
    EXPECT_TRUE(masthead.FipsRequired());
    EXPECT_EQ(masthead.SerialNumber(), 31u);
    EXPECT_EQ(masthead.RegistrarSerialNumber(), 10u);
    EXPECT_EQ(masthead.SetCount(), 1u);
    ASSERT_EQ(masthead.ActionLockOmitSites().size(), 2u);
    EXPECT_EQ(Text(masthead.ActionLockOmitSites()[1]), "Second");
    EXPECT_GT(masthead.ValidUntil(), masthead.ValidFrom());
    EXPECT_GT(masthead.ValidUntil(), Instant::Now());
    EXPECT_EQ(Masthead::ReadPart(File("product"), masthead.Parts().operatorList), "operator one");
    EXPECT_EQ(Masthead::ReadPart(File("product"), masthead.Parts().description), "About the site");
    EXPECT_EQ(Masthead::ReadPart(File("product"), masthead.Parts().encryptionCertificate), "");
}

TEST_F(MastheadTest, ActionSiteMastheadIsAccepted) {
    Masthead masthead;
    EXPECT_EQ(Refusal(masthead, "action_site"), "");
    EXPECT_TRUE(masthead.IsAuthorized());
    EXPECT_EQ(masthead.Type(), cActionSite);
    EXPECT_EQ(masthead.RegistrarSerialNumber(), 11u);
    EXPECT_TRUE(masthead.Relevant());
    EXPECT_FALSE(masthead.FipsRequired());
    EXPECT_EQ(masthead.UpdatePeriod(), TimeInterval::Seconds(86400));
}

// The serial number of the last signer of a signed message, as openssl
// lists the signer infos (a DER SET OF: their order follows their encoding,
// not the order of the -signer options).
std::string LastSignerSerial(const std::string& message) {
    const std::string command = "openssl cms -cmsout -print -inform SMIME -in " + testsupport::ShellQuote(message);
    FILE* output = popen(command.c_str(), "r");
    if (!output) return "";
    std::string text;
    char buffer[4096];
    for (size_t count; (count = fread(buffer, 1, sizeof buffer, output)) > 0;) text.append(buffer, count);
    pclose(output);
    const size_t infos = text.find("signerInfos:");
    std::string serial;
    for (size_t at = text.find("serialNumber: ", infos); infos != std::string::npos && at != std::string::npos;
         at = text.find("serialNumber: ", at + 1)) {
        const size_t start = at + 14;
        serial = text.substr(start, text.find('\n', start) - start);
    }
    return serial;
}

// What a site load keeps of its stored masthead; a file that is no
// verified masthead refuses the load.
TEST_F(MastheadTest, SiteLoadReadsTheStoredMasthead) {
    Masthead masthead;
    ASSERT_EQ(Refusal(masthead, "action_site"), "");
    const SiteMastheadFacts facts = ReadSiteMasthead(File("action_site"));
    EXPECT_TRUE(facts.relevant);
    EXPECT_EQ(facts.type, cActionSite);
    EXPECT_FALSE(facts.gatherURL.IsEmpty());
    EXPECT_TRUE(facts.gatherURL == masthead.GatherURL());
    EXPECT_EQ(Text(facts.organization), Text(masthead.Organization()));
    EXPECT_EQ(Text(facts.organizationCommonName), Text(masthead.OrganizationCommonName()));
    EXPECT_THROW(ReadSiteMasthead(File("unsigned")), NoAuthorizedSignature);
}

TEST_F(MastheadTest, TheLastAuthorizedChainGivesOwnerAndValidity) {
    Masthead masthead;
    ASSERT_EQ(Refusal(masthead, "two_signers"), "");
    const std::string last = LastSignerSerial(pki->Path("two_signers"));
    ASSERT_TRUE(last == "1001" || last == "1009") << last;
    // The second owner's certificate is valid for 100 days, the first's for ten years.
    const Instant edge = Instant::Now() + TimeInterval::Seconds(101LL * 86400);
    if (last == "1009") {
        EXPECT_EQ(Text(masthead.OwnerName()), "Second Owner");
        EXPECT_LT(masthead.ValidUntil(), edge);
    } else {
        EXPECT_EQ(Text(masthead.OwnerName()), "Test Site Owner");
        EXPECT_GT(masthead.ValidUntil(), edge);
    }
}

TEST_F(MastheadTest, ExpiredOwnerIsAcceptedWithItsValidity) {
    Masthead masthead;
    ASSERT_EQ(Refusal(masthead, "expired_owner"), "");
    EXPECT_LT(masthead.ValidUntil(), Instant::Now());
    EXPECT_LT(masthead.ValidFrom(), masthead.ValidUntil());
}

TEST_F(MastheadTest, Refusals) {
    struct Row {
        const char* file;
        const char* refusal;
    };
    const Row rows[] = {
        {"wrong_registrar", "NoAuthorizedSignature (UnacceptableMastheadType)"},
        {"short_chain", "NoAuthorizedSignature (UnacceptableMastheadType)"},
        {"serial0", "NoAuthorizedSignature (UnacceptableMastheadType)"},
        {"sitename_mismatch", "NoAuthorizedSignature (UnacceptableMastheadType)"},
        {"relative_gather", "InvalidMastheadError"},
        {"unsigned", "NotASignedMessage"},
        {"not_a_masthead", "InvalidMastheadError"},
        {"no_such_file", "InvalidMastheadError"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        Masthead masthead;
        EXPECT_EQ(Refusal(masthead, row.file), row.refusal);
        EXPECT_FALSE(masthead.IsAuthorized());
    }
    // Without an anchor every masthead is refused, and says why.
    TrustAnchorOverride none(nullptr);
    Masthead masthead;
    EXPECT_EQ(Refusal(masthead, "product"), "NoAuthorizedSignature (NoBuiltInTrustAnchor)");
}

TEST_F(MastheadTest, FailedURLTestLeavesTheMastheadUnauthorized) {
    Masthead masthead;
    ASSERT_EQ(Refusal(masthead, "action_site"), "");
    ASSERT_TRUE(masthead.IsAuthorized());
    // Loading the relative one into the same object: everything else passes,
    // the URL resolves to a local file.
    EXPECT_EQ(Refusal(masthead, "relative_gather"), "InvalidMastheadError");
    EXPECT_FALSE(masthead.IsAuthorized());
    EXPECT_EQ(masthead.SetCount(), 2u);  // its values were taken before the test
}

TEST(MastheadURLTest, GatherURLOrElseLocationMustNotBeLocal) {
    struct Row {
        const char* name;
        const char* gather;
        const char* location;
        bool passes;
    };
    const Row rows[] = {
        {"absolute gather URL", "http://relay.example.com/gather", "", true},
        {"relative gather URL: a file beside the masthead", "ZIVGatherMirror.exe", "http://relay.example.com/", false},
        {"absolute path", "/cgi-bin/gather", "", false},
        {"file URL", "file:///etc/passwd", "", false},
        {"network-path reference keeps its host", "//relay.example.com/gather", "", true},
        {"empty gather URL, location tested", "", "http://relay.example.com/site", true},
        {"empty gather URL, relative location", "", "site", false},
        {"both empty", "", "", false},
        {"another network scheme", "https://relay.example.com/g", "", true},
    };
    const FileLocation masthead("/var/opt/ZIVClient/__Data/site/__Local/Masthead");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const URL gather{ConstData(row.gather)};
        const URL location{ConstData(row.location)};
        if (row.passes) {
            EXPECT_NO_THROW(Masthead::TestURLs(masthead, gather, location));
        } else {
            EXPECT_THROW(Masthead::TestURLs(masthead, gather, location), InvalidMastheadError);
        }
    }
}

}  // namespace
