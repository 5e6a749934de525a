// CRL owners: the decisions FindIssuingCertificate and ShouldReplace as
// tables, the [1] SET OF form of CRL stacks checked against `openssl
// asn1parse`, and lists built here checked by `openssl crl`.
#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <map>
#include <string>
#include <vector>

#include "../../TestPKI.h"
#include "crypto/openssl/asn1/AutoASN1Integer.h"
#include "crypto/openssl/asn1/AutoASN1UTCTime.h"
#include "crypto/openssl/pkcs7/AutoEVP_PKEY.h"
#include "crypto/openssl/certificates/AutoX509.h"
#include "crypto/openssl/certificates/AutoX509Extension.h"
#include "crypto/openssl/certificates/AutoX509Stack.h"
#include "crypto/openssl/certificates/AutoX509_CRLStack.h"
#include "crypto/openssl/OpenSSLError.h"
#include "crypto/openssl/OpenSSLSetup.h"

namespace {

using cryptotest::TestPKI;

// Writes the list through WriteX509_CRL into a string sized by X509_CRLWrittenSizeBound. The check
// on UsedLength demands that the bound is exact, because spare room would stay in the result as
// trailing zero bytes and spoil the byte comparisons made with it.
std::string Der(X509_CRL* crl) {
    std::string bytes(X509_CRLWrittenSizeBound(crl), '\0');
    Buffer buffer(Data(bytes.data(), static_cast<uint32_t>(bytes.size())));
    WriteX509_CRL(buffer, crl);
    EXPECT_EQ(buffer.UsedLength(), bytes.size());
    return bytes;
}

// Counterpart of Der for a whole stack: the result includes the set's own tag and length, and the
// bound must again match the bytes written exactly.
std::string Written(STACK_OF(X509_CRL) * stack) {
    std::string bytes(X509_CRLStackWrittenSizeBound(stack), '\0');
    Buffer buffer(Data(bytes.data(), static_cast<uint32_t>(bytes.size())));
    WriteX509_CRLStack(buffer, stack);
    EXPECT_EQ(buffer.UsedLength(), bytes.size());
    return bytes;
}

// A list with only a lastUpdate, given as the raw text of a UTCTime (13
// characters) or GeneralizedTime (15) -- malformed ones included, which
// OpenSSL's own setters refuse.
AutoX509_CRL WithLastUpdate(const std::string& text) {
    AutoX509_CRL crl = CreateX509_CRL();
    AutoASN1UTCTime time(ASN1_TIME_new());
    ASN1_STRING_set(time, text.data(), static_cast<int>(text.size()));
    // ASN1_STRING_set stores only the bytes, so the type is set by hand, and length alone decides
    // it. "20260101120001Z" has 15 characters and becomes a GeneralizedTime; "garbage" has 7 and
    // is tagged as a UTCTime, which leaves its malformed text for ShouldReplace to meet.
    time.Get()->type = text.size() == 15 ? V_ASN1_GENERALIZEDTIME : V_ASN1_UTCTIME;
    SetLastUpdate(crl, time);
    return crl;
}

// The key material is made once per suite because it comes from running commands, while the
// certificates are loaded afresh for each test, so a change to a loaded object cannot reach the
// next test. Files that a test writes under pki->Path do stay for later tests.
class X509CRLTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitializeOpenSSL(false);
        pki = new TestPKI();
        // Five certificates share this subject but only two keys: ca_copy and ca_nokeyid reuse the
        // key of ca, and ca_otherkey_nokeyid that of ca_otherkey. A name match therefore cannot
        // settle the issuer, and the table below has to reach the key id and signature checks.
        pki->SelfSigned("ca", "/CN=CRL Authority", cryptotest::cCA, 1);
        pki->SelfSigned("ca_copy", "/CN=CRL Authority", cryptotest::cCA, 2, 30, "ca");
        pki->SelfSigned("ca_nokeyid", "/CN=CRL Authority", cryptotest::cCANoKeyID, 3, 30, "ca");
        pki->SelfSigned("ca_otherkey", "/CN=CRL Authority", cryptotest::cCA, 4);
        pki->SelfSigned("ca_otherkey_nokeyid", "/CN=CRL Authority", cryptotest::cCANoKeyID, 5, 30, "ca_otherkey");
        pki->SelfSigned("unrelated", "/CN=Unrelated");
        pki->Issue("leaf", "/CN=Revoked Leaf", "ca", cryptotest::cLeaf, 77);
        // The third argument decides whether the list carries an authority key id: KeyIDExtension
        // is expected to find one in crl and none in crl_noakid.
        pki->MakeCRL("crl", "ca", true, "leaf");
        pki->MakeCRL("crl_noakid", "ca", false);
        pki->MakeCRL("crl_other", "ca_otherkey", true);
        pki->MakeCRL("crl_third", "unrelated", true);
    }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }
    void SetUp() override {
        for (const char* name : {"ca", "ca_copy", "ca_nokeyid", "ca_otherkey", "ca_otherkey_nokeyid", "unrelated", "leaf"}) {
            certificates[name] = pki->Load(name);
        }
    }
    // Returns a pointer borrowed from the map, valid until the fixture is destroyed. at() throws
    // for a name that SetUp did not load, where operator[] would insert an empty owner and hand
    // out null.
    X509* C(const std::string& name) { return certificates.at(name); }

    static TestPKI* pki;
    std::map<std::string, AutoX509> certificates;
};

TestPKI* X509CRLTest::pki = nullptr;

TEST_F(X509CRLTest, FindIssuingCertificateTable) {
    struct Case {
        const char* name;
        const char* crl;
        std::vector<const char*> stack;
        const char* expected;  // null: none
    };
    // In the first row ca_otherkey has the right subject but a different key id, so the search
    // moves on to ca. In the fourth, unrelated fails on its name and ca_copy verifies with the key
    // it shares with ca, so stack order makes ca_copy the answer.
    const Case cases[] = {
        {"another key id is skipped", "crl", {"ca_otherkey", "ca"}, "ca"},
        {"no key id, the key verifies", "crl", {"ca_nokeyid"}, "ca_nokeyid"},
        {"no key id, the key does not verify", "crl", {"ca_otherkey_nokeyid"}, nullptr},
        {"the first of two that verify", "crl", {"unrelated", "ca_copy", "ca"}, "ca_copy"},
        {"without an authority key id the signature decides", "crl_noakid", {"ca_otherkey", "ca"}, "ca"},
        {"subject differs", "crl", {"unrelated", "leaf"}, nullptr},
        {"empty stack", "crl", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutoX509_CRL crl = pki->LoadCRL(c.crl);
        // Without this stop, a list that failed to load could pass the rows that expect no issuer.
        ASSERT_FALSE(crl.IsEmpty());
        AutoX509Stack stack = CreateX509Stack();
        for (const char* name : c.stack) PushX509(stack, C(name));
        X509* found = FindIssuingCertificate(crl, stack);
        // Compares addresses, not contents: the result must be the very object the fixture holds,
        // so the stack has to share certificates and not copy them. The returned pointer is
        // borrowed and is not freed here.
        EXPECT_EQ(found, c.expected ? C(c.expected) : nullptr);
    }
}

TEST_F(X509CRLTest, ShouldReplaceTable) {
    struct Case {
        const char* name;
        const char* candidate;
        const char* held;
        bool replaces;
    };
    // A candidate wins only if it is well formed and strictly newer, or well formed against a
    // malformed held list. The times must be compared as times: 20260101120001Z is one second
    // after 260101120000Z, yet as plain text "20" sorts before "26" and the row would come out
    // false.
    const Case cases[] = {
        {"newer candidate", "260102000000Z", "260101000000Z", true},
        {"older candidate", "260101000000Z", "260102000000Z", false},
        {"equal times", "260101120000Z", "260101120000Z", false},
        {"one second newer", "260101120001Z", "260101120000Z", true},
        {"generalized against utc", "20260101120001Z", "260101120000Z", true},
        {"malformed candidate", "26010112000Z", "260101120000Z", false},
        {"malformed candidate against malformed held", "garbage", "garbage!", false},
        {"malformed held", "260101120000Z", "2601011200+0100", true},
        {"zone offsets are malformed", "260101120000+0100", "260101120000Z", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutoX509_CRL candidate = WithLastUpdate(c.candidate);
        AutoX509_CRL held = WithLastUpdate(c.held);
        EXPECT_EQ(ShouldReplace(candidate, held), c.replaces);
    }
    // At equal times neither list replaces the other, in either direction, so whichever is held
    // stays and two such lists cannot keep displacing each other.
    AutoX509_CRL same = WithLastUpdate("260101120000Z");
    AutoX509_CRL other = WithLastUpdate("260101120000Z");
    EXPECT_FALSE(ShouldReplace(other, same));
    EXPECT_FALSE(ShouldReplace(same, other));
}

TEST_F(X509CRLTest, KeyIDExtensionAndExtensionEditing) {
    AutoX509_CRL crl = pki->LoadCRL("crl");
    AutoAuthorityKeyID keyID = KeyIDExtension(crl);
    ASSERT_FALSE(keyID.IsEmpty());
    CacheExtensions(C("ca"));
    // A list's authority key id names the key that signed it, so it must equal the subject key id
    // of ca; a result of 0 means equal.
    EXPECT_EQ(ASN1_OCTET_STRING_cmp(keyID.Get()->keyid, X509_get0_subject_key_id(C("ca"))), 0);
    AutoX509_CRL plain = pki->LoadCRL("crl_noakid");
    EXPECT_TRUE(KeyIDExtension(plain).IsEmpty());
    // A null list is answered like one without the extension, with an empty owner and no
    // exception.
    EXPECT_TRUE(KeyIDExtension(nullptr).IsEmpty());

    // Two authority key ids and the CRL number: the ids go, the number stays.
    const int count = X509_CRL_get_ext_count(crl);
    // The counts below build on this 2: one added copy makes 3, and deleting both authority key
    // ids leaves 1.
    ASSERT_EQ(count, 2);
    const int akid = X509_CRL_get_ext_by_NID(crl, NID_authority_key_identifier, -1);
    // X509_CRL_get_ext returns a pointer into the list, which the list goes on owning. The
    // duplicate gives AddExtension a separate object to add.
    AutoX509Extension copy = DuplicateX509Extension(X509_CRL_get_ext(crl, akid));
    AddExtension(crl, copy);
    EXPECT_TRUE(KeyIDExtension(crl).IsEmpty());  // more than one
    // An unknown NID throws before anything is removed, which the unchanged count of 3 confirms.
    EXPECT_THROW(DeleteExtensionsByNID(crl, 99999), DeleteCRLExtensionsByNID_Failed);
    EXPECT_EQ(X509_CRL_get_ext_count(crl), 3);
    // Removing an extension moves the later ones down one index. A remaining count of 1, with the
    // CRL number at index 0, shows that both copies were found despite the shift.
    DeleteExtensionsByNID(crl, NID_authority_key_identifier);
    ASSERT_EQ(X509_CRL_get_ext_count(crl), 1);
    EXPECT_EQ(OBJ_obj2nid(X509_EXTENSION_get_object(X509_CRL_get_ext(crl, 0))), NID_crl_number);
}

TEST_F(X509CRLTest, BuiltAndSignedListIsAcceptedByOpenssl) {
    AutoBIO keyFile = NewFileReadBIO(FileLocation(pki->Path("ca.key").c_str()));
    AutoEVP_PKEY key = ReadPrivateKey(keyFile, ConstData());
    AutoX509_CRL crl = CreateX509_CRL();
    // Version numbers are stored minus one, so 1 means a v2 list, the version that allows the
    // extension added below.
    ASSERT_EQ(X509_CRL_set_version(crl, 1), 1);
    SetIssuerName(crl, X509_get_subject_name(C("ca")));
    AutoASN1UTCTime now = NewASN1UTCTimeNow();
    SetLastUpdate(crl, now);
    // The serials are deliberately out of order, so that the ascending order checked at the end
    // can come only from Sort.
    for (long serial : {9L, 3L, 5L}) {
        AutoX509_REVOKED entry(X509_REVOKED_new());
        AutoASN1Integer number = NewASN1Integer(serial);
        X509_REVOKED_set_serialNumber(entry, number);
        X509_REVOKED_set_revocationDate(entry, now);
        // AddX509_REVOKED takes the entry over and leaves its owner empty; if both kept it, it
        // would be freed twice. The serial number and date were copied by the OpenSSL setters, so
        // now can be used again for the next entry.
        AddX509_REVOKED(crl, entry);
        EXPECT_TRUE(entry.IsEmpty());
    }
    Sort(crl);
    AutoAuthorityKeyID id = MakeAuthorityKeyID(C("ca"));
    AutoX509Extension extension = MakeX509Extension(id);
    AddExtension(crl, extension);
    // The signature covers the encoded entries and extensions, so adding, sorting and extending
    // must be finished first. A later change would leave a signature that no longer matches.
    Sign(crl, key, EVP_sha256());
    EXPECT_TRUE(IsSignedBy(crl, GetPublicKey(C("ca"))));
    EXPECT_FALSE(IsSignedBy(crl, GetPublicKey(C("unrelated"))));
    EXPECT_FALSE(IsSignedBy(crl, nullptr));

    AutoBIO out = NewFileWriteBIO(FileLocation(pki->Path("built.pem").c_str()));
    ASSERT_EQ(PEM_write_bio_X509_CRL(out, crl), 1);
    // Assigning an empty owner frees the BIO, which flushes and closes the file. The openssl
    // command must not read built.pem before that.
    out = AutoBIO();
    const std::string text = pki->Output("openssl crl -in built.pem -CAfile ca.pem -noout -text");
    EXPECT_NE(text.find("verify OK"), std::string::npos) << text;
    // Serials are printed as hex bytes, 3 as 03, and their positions in the text show the order of
    // the entries in the list: 3, 5, 9.
    const size_t three = text.find("Serial Number: 03");
    const size_t five = text.find("Serial Number: 05");
    const size_t nine = text.find("Serial Number: 09");
    EXPECT_TRUE(three < five && five < nine) << text;
}

TEST_F(X509CRLTest, SingleListReadAndWrite) {
    AutoX509_CRL crl = pki->LoadCRL("crl");
    const std::string der = Der(crl);
    EXPECT_EQ(der, [&] {
        pki->Run("openssl crl -in crl.pem -outform DER -out crl.der");
        return testsupport::ReadWholeFile(pki->Path("crl.der"));
    }());
    AutoX509_CRL target = CreateX509_CRL();
    // The braces matter: with parentheses this line would declare a function named in that takes a
    // ConstData parameter called der.
    ConstBuffer in{ConstData(der)};
    ReadX509_CRL(in, target);
    // X509_CRL_cmp compares only the issuer names, so X509_CRL_match, which compares digests of
    // the lists, is needed to show that the content is equal too.
    EXPECT_EQ(X509_CRL_cmp(target, crl), 0);
    EXPECT_EQ(X509_CRL_match(target, crl), 0);
    // Reading leaves the buffer's position where it was, so a caller cannot rely on it to step
    // past the list.
    EXPECT_EQ(in.Current(), in.Start());

    // The outer length in the first half still promises the full size, so decoding runs out of
    // bytes and fails.
    const std::string bad = der.substr(0, der.size() / 2);
    ConstBuffer badIn{ConstData(bad)};
    EXPECT_THROW(ReadX509_CRL(badIn, target), ReadX509_CRLFailed);
    EXPECT_EQ(X509_CRL_match(target, crl), 0);  // the object is as it was
    EXPECT_THROW(DuplicateX509_CRL(nullptr), DuplicateX509_CRL_Failed);
}

TEST_F(X509CRLTest, StacksOwnTheirListsAndRemoveByIdentity) {
    AutoX509_CRLStack stack = CreateX509_CRLStack();
    AutoX509_CRL crl = pki->LoadCRL("crl");
    // Taken before the move, which empties crl; the pointer stays valid because the stack now owns
    // the list.
    X509_CRL* held = crl.Get();
    AddX509_CRL(stack, std::move(crl));
    AddX509_CRL(stack, pki->LoadCRL("crl_other"));
    EXPECT_EQ(stack.Count(), 2);

    AutoX509_CRLStack copy = DuplicateX509_CRLStack(stack);
    ASSERT_EQ(copy.Count(), 2);
    // Different addresses with matching content: the duplicate holds copies of the lists and not
    // shared references.
    EXPECT_NE(copy.At(0), stack.At(0));
    EXPECT_EQ(X509_CRL_match(copy.At(0), stack.At(0)), 0);
    // A null stack duplicates to an empty one, whereas DuplicateX509_CRL throws for a null list.
    EXPECT_EQ(DuplicateX509_CRLStack(nullptr).Count(), 0);

    EXPECT_THROW(RemoveX509_CRL(stack, copy.At(0)), RemoveX509_CRLFailed);  // equal, not the same
    // Removal hands ownership back to the caller, as the same object and not a copy.
    AutoX509_CRL removed = RemoveX509_CRL(stack, held);
    EXPECT_EQ(removed.Get(), held);
    EXPECT_EQ(stack.Count(), 1);
}

TEST_F(X509CRLTest, SetFormWrittenInDEROrderAndRead) {
    AutoX509_CRLStack empty = CreateX509_CRLStack();
    // An empty set still takes two bytes, the tag A1 and a zero length. A null stack has bound 0,
    // and writing it throws.
    EXPECT_EQ(X509_CRLStackWrittenSizeBound(empty), 2u);
    EXPECT_EQ(X509_CRLStackWrittenSizeBound(nullptr), 0u);
    // The length 2 is given explicitly because the text contains a zero byte, at which a plain C
    // string would end.
    EXPECT_EQ(Written(empty), std::string("\xA1\x00", 2));
    Buffer none;
    EXPECT_THROW(WriteX509_CRLStack(none, nullptr), WriteX509_CRLStackFailed);
    {
        const std::string bytes("\xA1\x00", 2);
        ConstBuffer in{ConstData(bytes)};
        AutoX509_CRLStack read = CreateX509_CRLStack();
        ReadX509_CRLStack(in, read);
        EXPECT_EQ(read.Count(), 0);
    }

    AutoX509_CRL a = pki->LoadCRL("crl");
    AutoX509_CRL b = pki->LoadCRL("crl_other");
    if (Der(a) < Der(b)) std::swap(a, b);  // the stack holds them opposite to DER order
    const std::string first = Der(a);
    const std::string second = Der(b);
    AutoX509_CRLStack stack = CreateX509_CRLStack();
    X509_CRL* heldFirst = a.Get();
    AddX509_CRL(stack, std::move(a));
    AddX509_CRL(stack, std::move(b));
    const std::string bytes = Written(stack);
    // The writer sorts only its output; the stack keeps the order in which the lists were added.
    EXPECT_EQ(stack.At(0), heldFirst);
    // 82 announces two length bytes, high byte first: a content of 900 bytes, 0x0384, would give
    // 03 84. This form fits contents of 256 to 65535 bytes.
    EXPECT_EQ(bytes, std::string("\xA1\x82", 2) + static_cast<char>((first.size() + second.size()) >> 8) +
                         static_cast<char>((first.size() + second.size()) & 0xFF) + second + first);
    EXPECT_EQ(pki->SetElements(bytes), (std::vector<std::string>{second, first}));

    ConstBuffer in{ConstData(bytes)};
    AutoX509_CRLStack read = CreateX509_CRLStack();
    ReadX509_CRLStack(in, read);
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(Der(read.At(0)), second);
    EXPECT_EQ(Der(read.At(1)), first);
}

TEST_F(X509CRLTest, ReadingRefusesWhatIsNoCRLSet) {
    AutoX509_CRL one = pki->LoadCRL("crl");
    AutoX509_CRL two = pki->LoadCRL("crl_other");
    AutoX509_CRL three = pki->LoadCRL("crl_third");
    // Cutting 20 bytes leaves this list's own header promising more than is there. The outer
    // length below counts the shortened size, so the set itself is consistent and only its third
    // element fails.
    std::string damaged = Der(three);
    damaged.resize(damaged.size() - 20);
    const std::string body = Der(one) + Der(two);
    std::string good("\xA1\x82", 2);
    good += static_cast<char>(body.size() >> 8);
    good += static_cast<char>(body.size() & 0xFF);
    good += body;
    std::string universal = good;
    // 31 is the tag of an ordinary SET. The rest is identical to good, so the tag alone causes the
    // refusal.
    universal[0] = '\x31';
    std::string third = std::string("\xA1\x82", 2);
    const size_t length = body.size() + damaged.size();
    third += static_cast<char>(length >> 8);
    third += static_cast<char>(length & 0xFF);
    third += body + damaged;

    struct Case {
        const char* name;
        std::string bytes;
        bool succeeds;
        int count;
    };
    // The indefinite row uses length byte 80 and closes with two zero bytes. The damaged row
    // expects a count of 2 after the exception: lists read before the bad one stay in the stack,
    // so a caller that catches the failure must not take it for empty.
    const Case cases[] = {
        {"definite", good, true, 2},
        {"indefinite", std::string("\xA1\x80", 2) + body + std::string(2, '\0'), true, 2},
        {"universal SET", universal, false, 0},
        {"damaged third list", third, false, 2},
        {"empty span", "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConstBuffer in{ConstData(c.bytes)};
        AutoX509_CRLStack stack = CreateX509_CRLStack();
        if (c.succeeds) {
            EXPECT_NO_THROW(ReadX509_CRLStack(in, stack));
        } else {
            EXPECT_THROW(ReadX509_CRLStack(in, stack), ReadX509_CRLStackFailed);
        }
        EXPECT_EQ(stack.Count(), c.count);
    }
}

}  // namespace
