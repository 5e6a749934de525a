// Stores and chain building: the chains of BuildVerifiedChain, with and
// without the time-error callback, cross-checked with `openssl verify
// -attime`; the tolerant chain that openssl refuses; copies of stores.
#include <gtest/gtest.h>

#include <openssl/x509_vfy.h>

#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "../../TestPKI.h"
#include "crypto/openssl/certificates/AutoX509Stack.h"
#include "crypto/openssl/certificates/AutoX509_STORE.h"
#include "crypto/openssl/certificates/AutoX509_STORE_CTX.h"
#include "crypto/openssl/OpenSSLError.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/openssl/certificates/X509NameComparison.h"
#include "crypto/openssl/certificates/X509VerifyError.h"

namespace {

using cryptotest::TestPKI;

constexpr long long cHour = 3600;
constexpr long long cDay = 24 * cHour;

using ParamHolder = std::unique_ptr<X509_VERIFY_PARAM, decltype(&X509_VERIFY_PARAM_free)>;
using ObjectCompare = int (*)(const X509_OBJECT* const*, const X509_OBJECT* const*);

// The store's current object-list comparison (set back unchanged).
ObjectCompare CurrentCompare(X509_STORE* store) {
    STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
    const ObjectCompare current = sk_X509_OBJECT_set_cmp_func(objects, nullptr);
    sk_X509_OBJECT_set_cmp_func(objects, current);
    return current;
}

class X509StoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitializeOpenSSL(false);
        pki = new TestPKI();
        pki->SelfSigned("root", "/CN=Chain Root", cryptotest::cCA, 1, 30);
        pki->Issue("inter", "/CN=Chain Intermediate", "root", cryptotest::cCA, 2, 30);
        pki->Issue("target", "/CN=Chain Target", "inter", cryptotest::cLeaf, 3, 30);
        pki->Issue("short", "/CN=Short Target", "inter", cryptotest::cLeaf, 4, 1);
        pki->IssueWithDates("future", "/CN=Future Intermediate", "root", cryptotest::cCA, TestPKI::TimeText(2 * cDay),
                            TestPKI::TimeText(30 * cDay));
        pki->Issue("futuretarget", "/CN=Future Target", "future", cryptotest::cLeaf, 5, 30);
        pki->MakeCRL("crl_expired", "inter", true, "", 1, TestPKI::TimeText(-3 * cHour), TestPKI::TimeText(-2 * cHour));
        pki->MakeCRL("crl_future", "inter", true, "", 1, TestPKI::TimeText(2 * cHour), TestPKI::TimeText(3 * cHour));
        pki->MakeCRL("crl_good", "inter", true, "", 24);
        pki->SelfSigned("other", "/CN=Chain Root", cryptotest::cCA, 9, 30);  // same subject as root, another key
        // The tolerant chain: tleaf names its issuer "  chain   ROOT two " (a
        // PrintableString), the trusted root is "Chain Root Two"; one key.
        pki->SelfSigned("troot", "/CN=Chain Root Two/O=Ziv Tests", cryptotest::cCA, 1, 30, "tkey");
        pki->SelfSigned("tca", "/CN=  chain   ROOT two /O=ZIV tests", cryptotest::cCA, 2, 30, "tkey");
        pki->Issue("tleaf", "/CN=Tolerant Leaf", "tca", cryptotest::cLeaf, 3, 30, "", "tkey");
        // The same text as a UTF8String in the trusted root and a
        // PrintableString in the leaf's issuer name.
        pki->WriteUTF8Config();
        pki->SelfSigned("uroot", "/CN=Chain Root Three", cryptotest::cCA, 1, 30, "ukey", "utf8.cnf");
        pki->SelfSigned("uca", "/CN=Chain Root Three", cryptotest::cCA, 2, 30, "ukey");
        pki->Issue("uleaf", "/CN=Typed Leaf", "uca", cryptotest::cLeaf, 3, 30, "", "ukey");
    }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }
    void SetUp() override {
        for (const char* name : {"root", "inter", "target", "short", "future", "futuretarget", "other", "troot", "tca", "tleaf",
                                 "uroot", "uleaf"}) {
            certificates[name] = pki->Load(name);
        }
    }
    X509* C(const std::string& name) { return certificates.at(name); }

    // 0 when the chain verifies (the chain's subjects then in chain), else
    // the verification code thrown.
    int Build(const std::string& target, const std::vector<std::string>& untrusted, long long offset, bool ignoreTime,
              const std::string& crl, std::vector<X509*>* chain = nullptr) {
        AutoX509_STORE store = NewX509_STORE();
        AddToX509_STORE(store, C("root"));
        ParamHolder parameters(X509_VERIFY_PARAM_new(), &X509_VERIFY_PARAM_free);
        X509_VERIFY_PARAM_set_time(parameters.get(), time(nullptr) + offset);
        if (!crl.empty()) {
            X509_VERIFY_PARAM_set_flags(parameters.get(), X509_V_FLAG_CRL_CHECK);
            AddToX509_STORE(store, pki->LoadCRL(crl).Get());
        }
        SetVerifyParam(store, parameters.get());
        if (ignoreTime) X509_STORE_set_verify_cb(store, &AutoX509_STORE_CTX::IgnoreTimeErrorsWhenVerifying);
        AutoX509Stack others = CreateX509Stack();
        for (const std::string& name : untrusted) PushX509(others, C(name));
        try {
            AutoX509Stack built = BuildVerifiedChain(store, C(target), others, cPurposeAny);
            if (chain) {
                for (int i = 0; i < built.Count(); ++i) chain->push_back(built.At(i));
            }
            return 0;
        } catch (const X509VerifyGenericError& error) {
            return error.Code();
        }
    }

    // openssl verify's first error code for the same chain, 0 for "OK".
    int OpensslVerify(const std::string& target, const std::vector<std::string>& untrusted, long long offset,
                      const std::string& crl, const std::string& root = "root") {
        std::string command = "openssl verify -purpose any -CAfile " + root + ".pem -attime " +
                              std::to_string(time(nullptr) + offset);
        for (const std::string& name : untrusted) command += " -untrusted " + name + ".pem";
        if (!crl.empty()) command += " -crl_check -CRLfile " + crl + ".pem";
        const std::string output = pki->Output(command + " " + target + ".pem");
        if (output.find(target + ".pem: OK") != std::string::npos) return 0;
        std::smatch match;
        if (std::regex_search(output, match, std::regex(R"(error (\d+) at)"))) return std::stoi(match[1]);
        ADD_FAILURE() << output;
        return -1;
    }

    static TestPKI* pki;
    std::map<std::string, AutoX509> certificates;
};

TestPKI* X509StoreTest::pki = nullptr;

TEST_F(X509StoreTest, IgnoreTimeErrorsPassesOnlyValidityPeriodErrors) {
    AutoX509_STORE store = NewX509_STORE();
    AutoX509_STORE_CTX context(store, C("target"), nullptr);
    struct Case {
        int ok;
        int error;
        int result;
    };
    const Case cases[] = {{1, 20, 1}, {1, 0, 1}, {0, 9, 1}, {0, 10, 1}, {0, 11, 0},
                          {0, 12, 0}, {0, 13, 0}, {0, 14, 0}, {0, 20, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ok) + ", " + std::to_string(c.error));
        X509_STORE_CTX_set_error(context, c.error);
        EXPECT_EQ(AutoX509_STORE_CTX::IgnoreTimeErrorsWhenVerifying(c.ok, context), c.result);
    }
}

TEST_F(X509StoreTest, ChainsWithAndWithoutTheTimeCallbackAgreeWithOpensslVerify) {
    struct Case {
        const char* name;
        const char* target;
        std::vector<std::string> untrusted;
        long long offset;  // verification time, from now
        const char* crl;
        int strict;    // the code without the callback, as openssl verify reports it
        int tolerant;  // the code with IgnoreTimeErrorsWhenVerifying
    };
    const Case cases[] = {
        {"valid chain", "target", {"inter"}, 0, "", 0, 0},
        {"target expired", "short", {"inter"}, 3 * cDay, "", 10, 0},
        {"everything expired, trusted root too", "target", {"inter"}, 60 * cDay, "", 10, 0},
        {"everything not yet valid", "target", {"inter"}, -cHour, "", 9, 0},
        {"intermediate not yet valid", "futuretarget", {"future"}, 0, "", 9, 0},
        {"unknown issuer", "target", {}, 0, "", 20, 20},
        {"valid CRL", "target", {"inter"}, 0, "crl_good", 0, 0},
        {"CRL expired", "target", {"inter"}, 0, "crl_expired", 12, 12},
        {"CRL not yet valid", "target", {"inter"}, 0, "crl_future", 11, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OpensslVerify(c.target, c.untrusted, c.offset, c.crl), c.strict);
        EXPECT_EQ(Build(c.target, c.untrusted, c.offset, false, c.crl), c.strict);
        std::vector<X509*> chain;
        EXPECT_EQ(Build(c.target, c.untrusted, c.offset, true, c.crl, &chain), c.tolerant);
        if (c.tolerant == 0) {
            ASSERT_EQ(chain.size(), 3u);
            EXPECT_EQ(chain[0], C(c.target));
            EXPECT_EQ(chain[1], C(c.untrusted[0]));
            EXPECT_EQ(chain[2], C("root"));
        }
    }
}

TEST_F(X509StoreTest, TolerantNamesBuildTheChain) {
    const std::string parsed = pki->Output("openssl asn1parse -in tleaf.pem");
    ASSERT_NE(parsed.find("PRINTABLESTRING   :  chain   ROOT two "), std::string::npos) << parsed;
    // OpenSSL 3 compares canonical names (case folded, blanks collapsed), so
    // openssl verify accepts this chain as well.
    EXPECT_EQ(OpensslVerify("tleaf", {}, 0, "", "troot"), 0);

    AutoX509_STORE store = NewX509_STORE();
    AddToX509_STORE(store, C("troot"));
    AutoX509Stack chain = BuildVerifiedChain(store, C("tleaf"), nullptr, cPurposeAny);
    ASSERT_EQ(chain.Count(), 2);
    EXPECT_EQ(chain.At(0), C("tleaf"));
    EXPECT_EQ(chain.At(1), C("troot"));
    // The store keeps the tolerant order; a copy does not.
    EXPECT_EQ(CurrentCompare(store), &ZIV_x509_object_cmp);
    AutoX509_STORE copy = DuplicateX509_STORE(store);
    EXPECT_NE(CurrentCompare(copy), &ZIV_x509_object_cmp);
    // The issued-by test was the context's alone.
    EXPECT_EQ(X509_STORE_get_check_issued(store), X509_STORE_get_check_issued(copy));
    EXPECT_NE(X509_STORE_get_check_issued(store), &ZIV_check_issued);
}

TEST_F(X509StoreTest, TheStoreFindsIssuersByTheAgentsOwnOrder) {
    // Names that differ only in string type are one name to OpenSSL 3 and two
    // to the agent's comparison: openssl verify builds the chain, the store
    // ordered by ZIV_x509_object_cmp finds no issuer.
    ASSERT_NE(pki->Output("openssl asn1parse -in uroot.pem").find("UTF8STRING        :Chain Root Three"), std::string::npos);
    EXPECT_EQ(OpensslVerify("uleaf", {}, 0, "", "uroot"), 0);
    AutoX509_STORE store = NewX509_STORE();
    AddToX509_STORE(store, C("uroot"));
    try {
        (void)BuildVerifiedChain(store, C("uleaf"), nullptr, cPurposeAny);
        ADD_FAILURE() << "verified";
    } catch (const X509VerifyGenericError& error) {
        EXPECT_EQ(error.Code(), 20);
    }
}

TEST_F(X509StoreTest, BuildVerifiedChainNeedsAStore) {
    EXPECT_THROW(BuildVerifiedChain(nullptr, C("target"), nullptr, cPurposeAny), NoTrustedCertificates);
}

TEST_F(X509StoreTest, ContainsMatchesSubjectAndFingerprint) {
    AutoX509_STORE store = NewX509_STORE();
    AddToX509_STORE(store, C("root"));
    EXPECT_TRUE(X509_STOREContains(store, C("root")));
    AutoX509 copy = pki->Load("root");
    EXPECT_TRUE(X509_STOREContains(store, copy));
    EXPECT_FALSE(X509_STOREContains(store, C("other")));  // same subject name, another certificate
    EXPECT_FALSE(X509_STOREContains(store, C("inter")));
    EXPECT_FALSE(X509_STOREContains(nullptr, C("root")));

    std::unique_ptr<X509_OBJECT, decltype(&X509_OBJECT_free)> none(X509_OBJECT_new(), &X509_OBJECT_free);
    EXPECT_THROW(AddToX509_STORE(store, none.get()), AddToX509_STORE_Failed);
}

TEST_F(X509StoreTest, DuplicateSharesContentCallbacksAndParameters) {
    AutoX509_STORE store = NewX509_STORE();
    AddToX509_STORE(store, C("root"));
    AddToX509_STORE(store, C("inter"));
    AddToX509_STORE(store, pki->LoadCRL("crl_good").Get());
    X509_STORE_set_verify_cb(store, &AutoX509_STORE_CTX::IgnoreTimeErrorsWhenVerifying);
    ParamHolder parameters(X509_VERIFY_PARAM_new(), &X509_VERIFY_PARAM_free);
    X509_VERIFY_PARAM_set_depth(parameters.get(), 3);
    SetVerifyParam(store, parameters.get());
    AddLookupToX509Store(store, X509_LOOKUP_hash_dir());

    AutoX509_STORE copy = DuplicateX509_STORE(store);
    EXPECT_EQ(X509_STORE_get_verify_cb(copy), &AutoX509_STORE_CTX::IgnoreTimeErrorsWhenVerifying);
    EXPECT_EQ(X509_VERIFY_PARAM_get_depth(X509_STORE_get0_param(copy)), 3);
    STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(copy);
    ASSERT_EQ(sk_X509_OBJECT_num(objects), 3);
    std::vector<X509*> shared;
    for (int i = 0; i < 3; ++i) {
        if (X509* certificate = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i))) shared.push_back(certificate);
    }
    EXPECT_EQ(shared.size(), 2u);
    for (X509* certificate : shared) EXPECT_TRUE(certificate == C("root") || certificate == C("inter"));
    store = AutoX509_STORE();
    certificates.clear();  // the copy's references keep them
    for (X509* certificate : shared) EXPECT_FALSE(FirstCommonName(certificate).IsEmpty());

    EXPECT_THROW(DuplicateX509_STORE(nullptr), DuplicateX509_STORE_Failed);
}

TEST_F(X509StoreTest, CheckIssuedShowsRefusalsToTheCallbackOnlyWhenAsked) {
    AutoX509_STORE store = NewX509_STORE();
    static int seenError = 0;
    X509_STORE_set_verify_cb(store, [](int, X509_STORE_CTX* context) {
        seenError = X509_STORE_CTX_get_error(context);
        return 1;
    });
    AutoX509_STORE_CTX context(store, C("target"), nullptr);
    EXPECT_EQ(ZIV_check_issued(context, C("target"), C("inter")), 1);
    EXPECT_EQ(ZIV_check_issued(context, C("target"), C("root")), 0);
    EXPECT_EQ(seenError, 0);
    X509_VERIFY_PARAM_set_flags(X509_STORE_CTX_get0_param(context), 0x1);  // X509_V_FLAG_CB_ISSUER_CHECK once
    EXPECT_EQ(ZIV_check_issued(context, C("target"), C("root")), 1);  // the callback's answer
    EXPECT_EQ(seenError, X509_V_ERR_SUBJECT_ISSUER_MISMATCH);
    EXPECT_EQ(X509_STORE_CTX_get_current_cert(context), C("target"));
}

}  // namespace
