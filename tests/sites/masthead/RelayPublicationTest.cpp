// What the test relay publishes, read by the agent's own readers: its
// signed mastheads and file lists verify and authorise under its root, the
// bad-signature and revoked-signer faults fail the way gathering must see
// them, and its owner certificates carry the site's values in "name"
// entries (NID 173). The relay's own self-test checks the same files with
// the openssl command.
#include <gtest/gtest.h>

#include <openssl/objects.h>
#include <openssl/x509.h>

#include <string>

#include "crypto/openssl/certificates/AutoX509Stack.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/openssl/certificates/X509Files.h"
#include "crypto/trust/signatures/SignatureSet.h"
#include "crypto/trust/signatures/X509RevocationStore.h"
#include "formats/mime/GuardReceiverBase.h"
#include "formats/mime/MessageMaker.h"
#include "crypto/signed/SignedMessageMaker.h"
#include "foundation/streams/LineMaker.h"
#include "sites/masthead/Masthead.h"
#include "crypto/masthead/MastheadTypeSet.h"
#include "crypto/masthead/TavrelCertificate.h"
#include "sites/operators/MastheadOperatorSet.h"
#include "support/TestRelay.h"
#include "support/TestSupport.h"

namespace {

class OpenSSLEnvironment : public ::testing::Environment {
public:
    void SetUp() override { InitializeOpenSSL(false); }
};
const ::testing::Environment* const cOpenSSL = ::testing::AddGlobalTestEnvironment(new OpenSSLEnvironment);

// Accepts any chain of the root, the registrar and the owner.
class ThreeLevelPolicy : public PKCS7SignaturePolicy {
public:
    void CheckAuthorization(const PKCS7SignaturePolicyParameter& parameter) const override {
        if (sk_X509_num(parameter.chain) != 3) throw FormatError();
    }
};

class ContentText : public LineReceiver {
public:
    void Start(uint32_t) override { text.clear(); }
    void Receive(ConstData data) override { text.append(data.Chars(), data.Length()); }
    void ReceiveLineBreak(Range<uint32_t>) override { text += "\n"; }
    std::string text;
};

std::vector<std::string> NameEntries(X509* certificate) {
    std::vector<std::string> values;
    X509_NAME* subject = X509_get_subject_name(certificate);
    for (int i = X509_NAME_get_index_by_NID(subject, NID_name, -1); i >= 0;
         i = X509_NAME_get_index_by_NID(subject, NID_name, i)) {
        ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, i));
        values.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)), ASN1_STRING_length(value));
    }
    return values;
}

const char* const cOperators =
    "version=2\n:seq=1:cn=Op One:type=Administrator:dbname=op1:actions=Enable:\n"
    ":seq=12:cn=Op Two:type=Operator:dbname=op%3a2:actions=Disable:\n";

class RelayPublicationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testsupport::RelaySite action;
        action.name = "ActionSite";
        action.kind = "action";
        action.path = "actionsite";
        action.publishCrls = true;
        action.operators = cOperators;
        action.versions = {testsupport::RelayVersion{1, {}, {{"a.zkm", "content\n"}}, ""}};
        testsupport::RelaySite product;
        product.name = "Product Site";
        product.path = "product";
        product.adminType = "Administrator";
        product.versions = {testsupport::RelayVersion{4, {4, 1}, {{"p.txt", "p\n"}}, ""}};
        relay = new testsupport::TestRelay({action, product});
    }
    static void TearDownTestSuite() {
        delete relay;
        relay = nullptr;
    }

    // "" when authorised, else what() of the refusal; the signed part's text in content.
    std::string Outcome(const std::string& message) {
        ThreeLevelPolicy policy;
        AutoX509 root = ReadX509File(FileLocation(relay->RootCertificate().c_str()));
        policy.AddTrustedCertificate(root);
        SignatureSet set;
        SignedMessageMaker reader;
        MessageMaker parser;
        LineMaker lines;
        try {
            StartReceiveAndEnd(lines(parser(reader(content, set))), ConstData(message));
            set.AuthorizeSigners(policy);
            set.ThrowAuthorizationError();
            return "";
        } catch (const NoAuthorizedSignature& refused) {
            return refused.what();
        }
    }

    static testsupport::TestRelay* relay;
    ContentText content;
};

testsupport::TestRelay* RelayPublicationTest::relay = nullptr;

TEST_F(RelayPublicationTest, MastheadsAndFileListsAuthorise) {
    EXPECT_EQ("", Outcome(testsupport::ReadWholeFile(relay->MastheadFile("ActionSite"))));
    EXPECT_NE(std::string::npos,
              content.text.find("x-kestle-site-gather-url: " + relay->SiteURL("ActionSite") + "\n"));
    EXPECT_NE(std::string::npos, content.text.find("type=\"Application/x-Kestle-Site-Masthead\""));
    EXPECT_EQ("", Outcome(testsupport::ReadWholeFile(relay->MastheadFile("Product Site"))));

    EXPECT_EQ("", Outcome(testsupport::ReadWholeFile(relay->Published("sites/actionsite/filelist/1"))));
    EXPECT_NE(std::string::npos, content.text.find("multipart/x-directory2"));
    EXPECT_NE(std::string::npos, content.text.find("name: actionregistrar_crl.dat\n"));
    EXPECT_EQ("", Outcome(testsupport::ReadWholeFile(relay->Published("sites/product/filelist/4"))));
    EXPECT_NE(std::string::npos, content.text.find("source-versions: 4.1\n"));
    EXPECT_NE(std::string::npos, content.text.find("sitediffbaseurl: " + relay->SiteURL("Product Site") + "/diff/4/\n"));
}

TEST_F(RelayPublicationTest, FaultsFailAsGatheringSeesThem) {
    std::string forged = Outcome(testsupport::ReadWholeFile(relay->Published("sites/actionsite/filelist/1.forged")));
    EXPECT_EQ(0u, forged.rfind("NoAuthorizedSignature", 0)) << forged;
    EXPECT_NE(std::string::npos, forged.find("PKCS7SignatureVerifyFailed")) << forged;

    const std::string revoked = testsupport::ReadWholeFile(relay->Published("sites/actionsite/filelist/1.revoked"));
    EXPECT_EQ("", Outcome(revoked));  // the agent knows of no revocation yet
    AutoX509_CRL crl = ReadCRLFile(FileLocation(relay->Published("sites/actionsite/files/1/actionregistrar_crl.dat").c_str()));
    AutoX509Stack signers = CreateX509Stack();
    AutoX509 registrar = ReadX509File(FileLocation((relay->PKIDirectory() + "/actionregistrar.pem").c_str()));
    PushX509(signers, registrar);
    X509RevocationStore::The().Add(crl, signers);
    std::string refused = Outcome(revoked);
    EXPECT_NE(std::string::npos, refused.find("CertificateRevoked")) << refused;
    EXPECT_EQ("", Outcome(testsupport::ReadWholeFile(relay->Published("sites/actionsite/filelist/1"))));
}

// The agent's own masthead object, trusting the relay's root as its
// built-in anchor: the relay's mastheads pass the site-type chain rules,
// and the operator list travels to the operator list reader intact.
TEST_F(RelayPublicationTest, MastheadObjectAcceptsTheRelayMastheads) {
    AutoX509 root = ReadX509File(FileLocation(relay->RootCertificate().c_str()));
    TrustAnchorOverride anchor(root);
    GuardReceiverBase guard;
    FileLocation actionFile(relay->MastheadFile("ActionSite").c_str());
    Masthead action;
    ASSERT_NO_THROW(action.Load(actionFile, actionFile, guard));
    EXPECT_TRUE(action.IsAuthorized());
    EXPECT_EQ(cActionSite, action.Type());
    MastheadOperatorSet operators;
    const std::string list = Masthead::ReadPart(actionFile, action.Parts().operatorList);
    ASSERT_TRUE(operators.LoadMastheadOperatorSet(list.data(), static_cast<uint32_t>(list.size()), true));
    ASSERT_EQ(2u, operators.Count());
    EXPECT_EQ(12u, operators.FindOperator("OP:2").sequenceNumber);
    EXPECT_TRUE(operators.Operator(0).actionsEnabled);

    FileLocation productFile(relay->MastheadFile("Product Site").c_str());
    Masthead product;
    ASSERT_NO_THROW(product.Load(productFile, productFile, guard));
    EXPECT_EQ(cProductFamilySite, product.Type());

    FileLocation forged((relay->MastheadFile("ActionSite") + ".forged").c_str());
    Masthead refused;
    EXPECT_THROW(refused.Load(forged, forged, guard), NoAuthorizedSignature);
    EXPECT_FALSE(refused.IsAuthorized());
}

TEST_F(RelayPublicationTest, OwnerSubjectsCarryTheSiteValues) {
    AutoX509 action = ReadX509File(FileLocation((relay->PKIDirectory() + "/actionsite_owner.pem").c_str()));
    EXPECT_EQ((std::vector<std::string>{"Sitename:ActionSite", "GatherURL:" + relay->SiteURL("ActionSite"),
                                        "Server:127.0.0.1"}),
              NameEntries(action));
    AutoX509 product = ReadX509File(FileLocation((relay->PKIDirectory() + "/product_owner.pem").c_str()));
    EXPECT_EQ("Type:Administrator", NameEntries(product).back());
    AutoX509 registrar = ReadX509File(FileLocation((relay->PKIDirectory() + "/productregistrar.pem").c_str()));
    X509_NAME* subject = X509_get_subject_name(registrar);
    char commonName[256];
    X509_NAME_get_text_by_NID(subject, NID_commonName, commonName, sizeof commonName);
    EXPECT_EQ(0u, std::string(commonName).rfind("VornixSite Registrar:", 0));
}

}  // namespace
