// Certificate stacks: sharing, order, searching, merging, and the [1] SET OF
// form checked against `openssl asn1parse`. Reference counts are watched by
// AddressSanitizer: a reference too few is a use after free, one too many
// a leak.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "../../TestPKI.h"
#include "crypto/openssl/certificates/AutoX509Stack.h"
#include "crypto/openssl/certificates/AutoX509ReferenceStack.h"
#include "crypto/openssl/OpenSSLError.h"
#include "crypto/openssl/OpenSSLSetup.h"

namespace {

using cryptotest::TestPKI;

std::vector<X509*> Contents(const AutoX509Stack& stack) {
    std::vector<X509*> certificates;
    for (int i = 0; i < stack.Count(); ++i) certificates.push_back(stack.At(i));
    return certificates;
}

std::string Written(STACK_OF(X509) * stack) {
    std::string bytes(X509StackWrittenSizeBound(stack), '\0');
    Buffer buffer(Data(bytes.data(), static_cast<uint32_t>(bytes.size())));
    WriteX509Stack(buffer, stack);
    EXPECT_EQ(buffer.UsedLength(), bytes.size());
    return bytes;
}

class X509StackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitializeOpenSSL(false);
        pki = new TestPKI();
        pki->SelfSigned("root", "/CN=Stack Root");
        pki->SelfSigned("unrelated", "/CN=Unrelated Root");
        pki->Issue("c1", "/CN=One", "root", cryptotest::cLeaf, 11);
        pki->Issue("c2", "/CN=Two", "root", cryptotest::cLeaf, 12);
        pki->Issue("c3", "/CN=Three", "root", cryptotest::cLeaf, 13);
        // One subject, issuer and serial number in three versions.
        pki->Issue("plain", "/CN=Reissued", "root", cryptotest::cNoKeyID, 20);
        pki->Issue("withid", "/CN=Reissued", "root", cryptotest::cLeaf, 20, 30, "plain");
        pki->Issue("otherid", "/CN=Reissued", "root", cryptotest::cLeaf, 20);
        pki->Issue("plain2", "/CN=Reissued", "root", cryptotest::cNoKeyID, 20, 31, "plain");
    }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }
    void SetUp() override {
        for (const char* name : {"root", "unrelated", "c1", "c2", "c3", "plain", "withid", "otherid", "plain2"}) {
            certificates[name] = pki->Load(name);
        }
    }
    X509* C(const std::string& name) { return certificates.at(name); }

    AutoX509Stack StackOf(std::initializer_list<const char*> names) {
        AutoX509Stack stack = CreateX509Stack();
        for (const char* name : names) PushX509(stack, C(name));
        return stack;
    }

    static TestPKI* pki;
    std::map<std::string, AutoX509> certificates;
};

TestPKI* X509StackTest::pki = nullptr;

TEST_F(X509StackTest, DuplicateSharesEveryCertificateAndSkipsNulls) {
    AutoX509Stack empty = DuplicateX509Stack(nullptr);
    ASSERT_FALSE(empty.IsEmpty());
    EXPECT_EQ(empty.Count(), 0);

    AutoX509ReferenceStack borrowed = CreateX509ReferenceStack();
    sk_X509_push(borrowed, C("c1"));
    sk_X509_push(borrowed, nullptr);
    sk_X509_push(borrowed, C("c2"));
    AutoX509Stack copy = DuplicateX509Stack(borrowed);
    EXPECT_EQ(Contents(copy), (std::vector<X509*>{C("c1"), C("c2")}));
    AutoX509Stack source = StackOf({"c3"});
    AutoX509Stack second = DuplicateX509Stack(source);
    second = AutoX509Stack();  // freeing the duplicate leaves the source usable

    borrowed = AutoX509ReferenceStack();
    certificates.clear();  // the stacks' references alone keep the certificates
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(FirstCommonName(copy.At(1)).Start()), 3), "Two");
    EXPECT_EQ(FirstCommonName(source.At(0)).Length(), 5u);
}

TEST_F(X509StackTest, PushUnshiftPopShiftAndReplaceKeepTheirEnds) {
    AutoX509Stack stack = CreateX509Stack();
    EXPECT_THROW(PopX509(stack), PopX509Failed);
    EXPECT_THROW(ShiftX509(stack), ShiftX509Failed);
    PushX509(stack, C("c1"));
    PushX509(stack, C("c2"));
    UnshiftX509(stack, C("c3"));
    EXPECT_EQ(Contents(stack), (std::vector<X509*>{C("c3"), C("c1"), C("c2")}));
    AutoX509 first = ShiftX509(stack);
    EXPECT_EQ(first.Get(), C("c3"));
    AutoX509 last = PopX509(stack);
    EXPECT_EQ(last.Get(), C("c2"));

    EXPECT_THROW(ReplaceX509(stack, 1, C("root")), ReplaceX509Failed);  // index == count
    EXPECT_THROW(ReplaceX509(stack, -1, C("root")), ReplaceX509Failed);
    EXPECT_EQ(Contents(stack), (std::vector<X509*>{C("c1")}));
    ReplaceX509(stack, 0, C("root"));
    EXPECT_EQ(Contents(stack), (std::vector<X509*>{C("root")}));

    AutoX509Stack more = StackOf({"c1", "c2"});
    PushX509(stack, more.Get());
    PushX509(stack, static_cast<STACK_OF(X509)*>(nullptr));
    EXPECT_EQ(Contents(stack), (std::vector<X509*>{C("root"), C("c1"), C("c2")}));
}

TEST_F(X509StackTest, MergeKeepsDuplicatesAndMergeDistinctOrdersByFingerprint) {
    AutoX509Stack a = StackOf({"c1", "c2"});
    AutoX509Stack twice = Merge(a, a);
    EXPECT_EQ(Contents(twice), (std::vector<X509*>{C("c1"), C("c2"), C("c1"), C("c2")}));

    AutoX509 c1copy = pki->Load("c1");  // separately decoded: another object, the same certificate
    struct Case {
        const char* name;
        std::vector<const char*> first;
        bool copyInSecond;
        std::vector<const char*> second;
        std::vector<const char*> expected;  // by name, in fingerprint order
    };
    std::vector<const char*> byFingerprint = {"c1", "c2", "c3"};
    std::sort(byFingerprint.begin(), byFingerprint.end(),
              [&](const char* x, const char* y) { return X509_cmp(C(x), C(y)) < 0; });
    const Case cases[] = {
        {"two stacks sharing c1", {"c2", "c1"}, true, {"c3"}, byFingerprint},
        {"empty with one", {}, false, {"c2"}, {"c2"}},
        {"copies within one stack", {"c3", "c3"}, false, {}, {"c3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutoX509Stack first = CreateX509Stack();
        for (const char* name : c.first) PushX509(first, C(name));
        AutoX509Stack second = CreateX509Stack();
        if (c.copyInSecond) PushX509(second, c1copy.Get());
        for (const char* name : c.second) PushX509(second, C(name));
        AutoX509Stack merged = MergeDistinct(first, second);
        std::vector<X509*> expected;
        for (const char* name : c.expected) expected.push_back(C(name));
        EXPECT_EQ(Contents(merged), expected);  // c1 is the object of the first stack
        EXPECT_EQ(first.Count(), static_cast<int>(c.first.size()));
    }
    AutoX509Stack none = MergeDistinct(nullptr, nullptr);
    EXPECT_EQ(none.Count(), 0);
}

TEST_F(X509StackTest, FindCertificateByIssuerAndSerial) {
    AutoX509Stack stack = StackOf({"c1", "c2"});
    X509_NAME* issuer = X509_get_issuer_name(C("c2"));
    ASN1_INTEGER* serial = X509_get_serialNumber(C("c2"));
    EXPECT_EQ(FindCertificate(stack, issuer, serial), C("c2"));
    EXPECT_THROW(FindCertificate(stack, issuer, nullptr), FindCertificateFailed);
    EXPECT_THROW(FindCertificate(nullptr, issuer, serial), FindCertificateFailed);
    EXPECT_THROW(FindCertificate(stack, issuer, X509_get_serialNumber(C("c3"))), FindCertificateFailed);
}

TEST_F(X509StackTest, FindIssuerCertificateTable) {
    struct Case {
        const char* name;
        std::vector<const char*> stack;
        const char* subject;
        const char* expected;  // null: FindIssuerCertificateFailed
    };
    const Case cases[] = {
        {"root after an unrelated one", {"unrelated", "root"}, "c1", "root"},
        {"the first accepted wins", {"root", "root"}, "c2", "root"},
        {"a self-signed subject is its own issuer", {"root"}, "root", "root"},
        {"no issuer", {"unrelated", "c2"}, "c1", nullptr},
        {"empty stack", {}, "c1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutoX509Stack stack = CreateX509Stack();
        for (const char* name : c.stack) PushX509(stack, C(name));
        if (c.expected) {
            EXPECT_EQ(FindIssuerCertificate(stack, C(c.subject)), C(c.expected));
        } else {
            EXPECT_THROW(FindIssuerCertificate(stack, C(c.subject)), FindIssuerCertificateFailed);
        }
    }
    AutoX509Stack stack = StackOf({"root"});
    EXPECT_THROW(FindIssuerCertificate(stack, nullptr), FindIssuerCertificateFailed);
    EXPECT_THROW(FindIssuerCertificate(nullptr, C("c1")), FindIssuerCertificateFailed);
}

TEST_F(X509StackTest, AddOrReplaceCertificateTable) {
    struct Case {
        const char* name;
        std::vector<const char*> held;
        const char* added;
        bool result;
        std::vector<const char*> after;
    };
    const Case cases[] = {
        {"the very certificate again", {"c1", "withid"}, "withid", false, {"c1", "withid"}},
        {"reissue with a key id replaces one without", {"c1", "plain"}, "withid", true, {"c1", "withid"}},
        {"reissue without a key id replaces one without", {"plain"}, "plain2", true, {"plain2"}},
        {"one without a key id never replaces one with", {"withid"}, "plain", false, {"withid"}},
        {"different key ids are different certificates", {"withid"}, "otherid", true, {"withid", "otherid"}},
        {"an unrelated one is appended", {"c1"}, "c2", true, {"c1", "c2"}},
        {"an empty stack takes it", {}, "c3", true, {"c3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutoX509Stack stack = CreateX509Stack();
        for (const char* name : c.held) PushX509(stack, C(name));
        EXPECT_EQ(AddOrReplaceCertificate(stack, C(c.added)), c.result);
        std::vector<X509*> expected;
        for (const char* name : c.after) expected.push_back(C(name));
        EXPECT_EQ(Contents(stack), expected);
    }
}

TEST_F(X509StackTest, EmptySetIsA100AndReadsBackEmpty) {
    AutoX509Stack empty = CreateX509Stack();
    EXPECT_EQ(X509StackWrittenSizeBound(empty), 2u);
    EXPECT_EQ(X509StackWrittenSizeBound(nullptr), 0u);
    EXPECT_EQ(Written(empty), std::string("\xA1\x00", 2));
    const std::string bytes("\xA1\x00", 2);
    ConstBuffer in{ConstData(bytes)};
    AutoX509Stack read = CreateX509Stack();
    ReadX509Stack(in, read);
    EXPECT_EQ(read.Count(), 0);
    EXPECT_EQ(in.Current(), in.Start());  // the cursor does not move
}

TEST_F(X509StackTest, SetIsWrittenInDEROrderWhileTheStackKeepsItsOwn) {
    // Order the pair so that the stack holds them opposite to DER order.
    std::string first = pki->Der("c1");
    std::string second = pki->Der("c2");
    const char* firstName = "c1";
    const char* secondName = "c2";
    if (first < second) {
        std::swap(first, second);
        std::swap(firstName, secondName);
    }
    AutoX509Stack stack = StackOf({firstName, secondName});
    const std::string bytes = Written(stack);
    EXPECT_EQ(stack.At(0), C(firstName));  // not reordered

    EXPECT_EQ(pki->SetElements(bytes), (std::vector<std::string>{second, first}));
    EXPECT_EQ(bytes.size(), 4 + first.size() + second.size());  // A1 82 hi lo

    ConstBuffer in{ConstData(bytes)};
    AutoX509Stack read = CreateX509Stack();
    ReadX509Stack(in, read);
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(X509_cmp(read.At(0), C(secondName)), 0);
    EXPECT_EQ(X509_cmp(read.At(1), C(firstName)), 0);
}

TEST_F(X509StackTest, ReadingAcceptsTheIndefiniteFormAndRefusesOthers) {
    const std::string c1 = pki->Der("c1");
    const std::string c2 = pki->Der("c2");
    const std::string c3 = pki->Der("c3");
    std::string damaged = c3;
    damaged[damaged.size() / 2] ^= 0x5A;
    damaged.resize(damaged.size() - 10);
    std::string definite(1, '\xA1');
    const size_t content = c1.size() + c2.size();
    definite += '\x82';
    definite += static_cast<char>(content >> 8);
    definite += static_cast<char>(content & 0xFF);
    definite += c1 + c2;
    std::string universal = definite;
    universal[0] = '\x31';
    std::string primitive = definite;
    primitive[0] = '\x81';
    std::string truncated = definite.substr(0, definite.size() - 1);

    struct Case {
        const char* name;
        std::string bytes;
        bool succeeds;
        int count;  // certificates in the stack afterwards
    };
    const Case cases[] = {
        {"definite", definite, true, 2},
        {"definite with bytes after it", definite + "tail", true, 2},
        {"indefinite with end-of-contents", std::string("\xA1\x80", 2) + c1 + c2 + std::string(2, '\0') + "x", true, 2},
        {"indefinite to the end of the span", std::string("\xA1\x80", 2) + c1 + c2, true, 2},
        {"a damaged third element", std::string("\xA1\x80", 2) + c1 + c2 + damaged, false, 2},
        {"universal SET", universal, false, 0},
        {"primitive [1]", primitive, false, 0},
        {"length beyond the span", truncated, false, 0},
        {"empty span", "", false, 0},
        {"identifier alone", "\xA1", false, 0},
        {"five length bytes", std::string("\xA1\x85\x00\x00\x00\x00\x01", 7), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConstBuffer in{ConstData(c.bytes)};
        AutoX509Stack stack = CreateX509Stack();
        if (c.succeeds) {
            EXPECT_NO_THROW(ReadX509Stack(in, stack));
        } else {
            EXPECT_THROW(ReadX509Stack(in, stack), ReadX509StackFailed);
        }
        EXPECT_EQ(stack.Count(), c.count);
    }
}

}  // namespace
