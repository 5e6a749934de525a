// The three masthead chain rules (consumer, product-family, action site)
// over chains of 3 and 4 certificates made by `openssl` at test time, whose
// owner subjects carry the "Server:", "GatherURL:", "Sitename:" and "Type:"
// name entries: each row gives the step each rule refuses at (its exception
// class) or that it accepts; the boolean answer agrees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/trust/chainrules/ActionMastheadSignaturePolicy.h"
#include "crypto/trust/chainrules/ConsumerMastheadSignaturePolicy.h"
#include "crypto/trust/chainrules/MastheadChainRuleBroken.h"
#include "crypto/trust/chainrules/VornixMastheadSignaturePolicy.h"
#include "support/MastheadTestPKI.h"

namespace {

using mastheadtest::MastheadPKI;
using mastheadtest::Subject;

void Fill(MastheadHeaderSet::Text& text, const std::string& value) {
    text.Clear();
    text.Target() << ConstData(value);
}

// All three parameters are plain strings, so a swapped pair compiles and shows up only as a wrong
// outcome: the order is site name, gather URL, organization.
MastheadHeaderSet Headers(const std::string& siteName, const std::string& gatherURL, const std::string& organization) {
    MastheadHeaderSet headers;
    Fill(headers.siteName, siteName);
    Fill(headers.gatherURL, gatherURL);
    Fill(headers.organization, organization);
    return headers;
}

// The owner subject with one entry replaced (or removed, for an empty value).
Subject OwnerWith(const std::string& type, const std::string& head, const std::string& value) {
    Subject subject;
    bool replaced = false;
    for (const auto& entry : MastheadPKI::StandardOwnerSubject()) {
        // rfind with position 0 can match only at the start, so this is a prefix test. An empty
        // head matches every value of the type, which is how the owners without an organization
        // lose their "O" entry whatever it says.
        const bool match = entry.first == type && entry.second.rfind(head, 0) == 0;
        if (!match) {
            subject.push_back(entry);
            continue;
        }
        replaced = true;
        // A replaced entry keeps its place in the subject; with an empty value nothing is pushed
        // and the entry is gone. The head "Sitename:" with "Other Site" gives "Sitename:Other
        // Site".
        if (!value.empty()) subject.push_back({type, head + value});
    }
    // When no standard entry matches, the new one goes at the end, so the caller need not know
    // whether the standard subject has it.
    if (!replaced && !value.empty()) subject.push_back({type, head + value});
    return subject;
}

// "" when the rule accepts, else the class name of the step it refused at.
std::string Outcome(const CertificateChainAuthorizationPolicy& rule, STACK_OF(X509) * chain) {
    // CheckCertificateChain reports a refusal by throwing, so both paths also ask the boolean form
    // about the same chain, and the two answers cannot drift apart unseen.
    try {
        rule.CheckCertificateChain(chain);
    } catch (const MastheadChainRuleBroken& broken) {
        EXPECT_FALSE(rule.IsCertificateChainAuthorized(chain));
        return broken.what();
    }
    EXPECT_TRUE(rule.IsCertificateChainAuthorized(chain));
    return "";
}

class MastheadChainRulesTest : public ::testing::Test {
protected:
    // The certificates are made once here and the tests add none, so the tests do not depend on
    // the order they run in.
    static void SetUpTestSuite() {
        InitializeOpenSSL(false);
        pki = new MastheadPKI();
        const Subject standard = MastheadPKI::StandardOwnerSubject();
        // Makes vornix_owner, action_owner, consumer_owner and nocolon_owner. They may share
        // serial 1001 because a serial number has to be unique only within one issuer, and each
        // has its own.
        for (const char* registrar : {"vornix", "action", "consumer", "nocolon"}) {
            pki->Owner(std::string(registrar) + "_owner", registrar, standard, "1001", 3650, "owner");
        }
        // Serial 0 is issued under three registrars, as a rule reaches the serial step only for
        // its own registrar; the product-family and action rules must refuse it there, and the
        // consumer rule must accept it.
        pki->Owner("vornix_serial0", "vornix", standard, "0", 3650, "owner");
        pki->Owner("action_serial0", "action", standard, "0", 3650, "owner");
        pki->Owner("consumer_serial0", "consumer", standard, "0", 3650, "owner");
        pki->Owner("action_negative", "action", standard, "-5", 3650, "owner");
        // 0x0100000000 is 4294967296, one more than 32 bits can hold: five bytes, of which the low
        // four are zero. The table expects the same refusal as for serial 0.
        pki->Owner("vornix_serial5", "vornix", standard, "0x0100000000", 3650, "owner");
        pki->Owner("action_noserver", "action", OwnerWith("name", "Server:", ""), "1002", 3650, "owner");
        // The server name is compared without regard to case, so the action rule must still accept
        // this owner.
        pki->Owner("action_servercase", "action", OwnerWith("name", "Server:", "RELAY.Example.COM"), "1003");
        pki->Owner("vornix_othersite", "vornix", OwnerWith("name", "Sitename:", "Other Site"), "1004");
        pki->Owner("consumer_othersite", "consumer", OwnerWith("name", "Sitename:", "Other Site"), "1004");
        pki->Owner("vornix_othergather", "vornix", OwnerWith("name", "GatherURL:", "http://other.example.com/g"),
                   "1005");
        pki->Owner("vornix_noorg", "vornix", OwnerWith("O", "", ""), "1006");
        pki->Owner("action_noorg", "action", OwnerWith("O", "", ""), "1006");
        pki->Owner("consumer_noorg", "consumer", OwnerWith("O", "", ""), "1006");
        pki->Owner("vornix_typed", "vornix", OwnerWith("name", "Type:", "Operator"), "1007");
        // The publisher's subject has a common name and none of the owner entries, so the consumer
        // rule can accept this chain only by reading them from the second certificate, the owner.
        pki->PKI().Issue("consumer_publisher", "/CN=Publisher", "consumer_owner", cryptotest::cLeaf, 2001, 3650, "",
                         "owner");
        pki->PKI().Issue("vornix_publisher", "/CN=Publisher", "vornix_owner", cryptotest::cLeaf, 2002, 3650,
                         "consumer_publisher", "owner");
    }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }
    static MastheadPKI* pki;
};

MastheadPKI* MastheadChainRulesTest::pki = nullptr;

TEST_F(MastheadChainRulesTest, RuleTableOverThreeAndFourCertificateChains) {
    const MastheadHeaderSet standard =
        Headers(mastheadtest::cSiteName, mastheadtest::cGatherURL, mastheadtest::cOrganization);
    const MastheadHeaderSet noHost = Headers(mastheadtest::cSiteName, "/cgi-bin/gather", mastheadtest::cOrganization);
    const MastheadHeaderSet noOrganization = Headers(mastheadtest::cSiteName, mastheadtest::cGatherURL, "");

    struct Row {
        const char* name;
        // Names run from the leaf to the root: {"vornix_owner", "vornix", "root"} is owner,
        // registrar, root, and a publisher comes before its owner.
        std::vector<std::string> chain;
        const MastheadHeaderSet* headers;
        // The expected outcomes stand in the order consumer, product family, action site; "" means
        // that the rule accepts the chain.
        const char* consumer;
        const char* vornix;
        const char* action;
    };
    // The rows fix the order of the steps. Length comes before the registrar: the product-family
    // publisher chain gives the action rule a length refusal although its registrar is wrong too.
    // The registrar comes before the serial: the action owner with serial 0 is a registrar refusal
    // for the product-family rule. With both organizations empty, the product-family rule refuses
    // the empty value while the consumer rule accepts.
    const Row rows[] = {
        {"product-family chain", {"vornix_owner", "vornix", "root"}, &standard,
         "MastheadRegistrarRefused", "", "MastheadRegistrarRefused"},
        {"action-site chain", {"action_owner", "action", "root"}, &standard,
         "MastheadRegistrarRefused", "MastheadRegistrarRefused", ""},
        {"consumer chain", {"consumer_owner", "consumer", "root"}, &standard,
         "", "MastheadRegistrarRefused", "MastheadRegistrarRefused"},
        {"consumer publisher chain of 4", {"consumer_publisher", "consumer_owner", "consumer", "root"}, &standard,
         "", "MastheadChainLengthRefused", "MastheadChainLengthRefused"},
        {"product-family publisher chain of 4", {"vornix_publisher", "vornix_owner", "vornix", "root"}, &standard,
         "MastheadRegistrarRefused", "MastheadChainLengthRefused", "MastheadChainLengthRefused"},
        {"short chain", {"vornix", "root"}, &standard,
         "MastheadChainLengthRefused", "MastheadChainLengthRefused", "MastheadChainLengthRefused"},
        {"empty chain", {}, &standard,
         "MastheadChainLengthRefused", "MastheadChainLengthRefused", "MastheadChainLengthRefused"},
        {"registrar prefix without its colon", {"nocolon_owner", "nocolon", "root"}, &standard,
         "MastheadRegistrarRefused", "MastheadRegistrarRefused", "MastheadRegistrarRefused"},
        {"product-family owner serial 0", {"vornix_serial0", "vornix", "root"}, &standard,
         "MastheadRegistrarRefused", "MastheadOwnerSerialNumberZero", "MastheadRegistrarRefused"},
        {"product-family owner serial of 5 bytes", {"vornix_serial5", "vornix", "root"}, &standard,
         "MastheadRegistrarRefused", "MastheadOwnerSerialNumberZero", "MastheadRegistrarRefused"},
        {"action owner serial 0", {"action_serial0", "action", "root"}, &standard,
         "MastheadRegistrarRefused", "MastheadRegistrarRefused", "MastheadOwnerSerialNumberZero"},
        {"action owner negative serial", {"action_negative", "action", "root"}, &standard,
         "MastheadRegistrarRefused", "MastheadRegistrarRefused", "MastheadOwnerSerialNumberZero"},
        {"consumer rule ignores the serial", {"consumer_serial0", "consumer", "root"}, &standard,
         "", "MastheadRegistrarRefused", "MastheadRegistrarRefused"},
        {"action owner without Server:", {"action_noserver", "action", "root"}, &standard,
         "MastheadRegistrarRefused", "MastheadRegistrarRefused", "MastheadOwnerServerMismatch"},
        {"Server: differs only in case", {"action_servercase", "action", "root"}, &standard,
         "MastheadRegistrarRefused", "MastheadRegistrarRefused", ""},
        {"gather URL without a host", {"action_owner", "action", "root"}, &noHost,
         "MastheadRegistrarRefused", "MastheadRegistrarRefused", "MastheadGatherURLWithoutHost"},
        {"product-family Sitename mismatch", {"vornix_othersite", "vornix", "root"}, &standard,
         "MastheadRegistrarRefused", "MastheadOwnerSiteNameMismatch", "MastheadRegistrarRefused"},
        {"consumer Sitename mismatch", {"consumer_othersite", "consumer", "root"}, &standard,
         "MastheadOwnerSiteNameMismatch", "MastheadRegistrarRefused", "MastheadRegistrarRefused"},
        {"product-family GatherURL mismatch", {"vornix_othergather", "vornix", "root"}, &standard,
         "MastheadRegistrarRefused", "MastheadOwnerGatherURLMismatch", "MastheadRegistrarRefused"},
        {"product-family owner without organization", {"vornix_noorg", "vornix", "root"}, &standard,
         "MastheadRegistrarRefused", "MastheadOwnerOrganizationMismatch", "MastheadRegistrarRefused"},
        {"action owner without organization", {"action_noorg", "action", "root"}, &standard,
         "MastheadRegistrarRefused", "MastheadRegistrarRefused", "MastheadOwnerOrganizationMismatch"},
        {"both organizations empty, product family", {"vornix_noorg", "vornix", "root"}, &noOrganization,
         "MastheadRegistrarRefused", "MastheadHeaderValueEmpty", "MastheadRegistrarRefused"},
        {"both organizations empty, consumer", {"consumer_noorg", "consumer", "root"}, &noOrganization,
         "", "MastheadRegistrarRefused", "MastheadRegistrarRefused"},
        {"a Type: entry changes no rule", {"vornix_typed", "vornix", "root"}, &standard,
         "MastheadRegistrarRefused", "", "MastheadRegistrarRefused"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AutoX509Stack chain = pki->Chain(row.chain);
        ConsumerMastheadSignaturePolicy consumer;
        VornixMastheadSignaturePolicy vornix;
        ActionMastheadSignaturePolicy action;
        // Calling a rule with a header set binds it to the values the owner's entries are compared
        // with, and gives a rule that Outcome can check.
        EXPECT_EQ(Outcome(consumer(*row.headers), chain), row.consumer);
        EXPECT_EQ(Outcome(vornix(*row.headers), chain), row.vornix);
        EXPECT_EQ(Outcome(action(*row.headers), chain), row.action);
    }
}

TEST_F(MastheadChainRulesTest, NullChainsAndUnboundRulesAnswerFalse) {
    // Asked through the boolean form alone, since Outcome would first pass the null to
    // CheckCertificateChain, whose answer to null these tests leave open.
    EXPECT_FALSE(ConsumerMastheadSignaturePolicy().IsCertificateChainAuthorized(nullptr));
    EXPECT_FALSE(VornixMastheadSignaturePolicy().IsCertificateChainAuthorized(nullptr));
    EXPECT_FALSE(ActionMastheadSignaturePolicy().IsCertificateChainAuthorized(nullptr));
    // Unbound, the rules compare with empty header values: the action rule
    // finds no host, the product-family rule empty values.
    AutoX509Stack action = pki->Chain({"action_owner", "action", "root"});
    // The chain has the action registrar and serial 1001, so the earlier steps pass and the empty
    // gather URL is the first thing to fail.
    EXPECT_EQ(Outcome(ActionMastheadSignaturePolicy(), action), "MastheadGatherURLWithoutHost");
    AutoX509Stack vornix = pki->Chain({"vornix_owner", "vornix", "root"});
    // The owner's Sitename is compared with an empty header value, and that mismatch comes before
    // the refusal of empty values that the table's row with both organizations empty gets.
    EXPECT_EQ(Outcome(VornixMastheadSignaturePolicy(), vornix), "MastheadOwnerSiteNameMismatch");
    EXPECT_EQ(ConsumerSiteRegistrarName(), ConstData("Site Registration"));
}

}  // namespace
