// Our own identifiers, extensions and signed attributes: CRLs carrying the
// extensions are made by `openssl ca -gencrl` with raw DER values and read
// here; the ones made here are read back by `openssl asn1parse`.
#include <gtest/gtest.h>

#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>

#include <string>

#include "../TestPKI.h"
#include "crypto/openssl/pkcs7/AutoEVP_PKEY.h"
#include "crypto/openssl/certificates/AutoX509Stack.h"
#include "crypto/openssl/certificates/AutoX509_CRL.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/trust/roles/OwnExtensions.h"
#include "crypto/trust/roles/OwnObjectIdentifiers.h"
#include "crypto/trust/signatures/OwnSignedAttributes.h"

namespace {

using cryptotest::TestPKI;

// Two upper-case digits for each byte, as the DER: values of an openssl configuration take them.
// The loop variable is unsigned, since a byte from 0x80 up held in a signed char would give a
// negative index: 0xA1 gives digits[10] and digits[1], "A1".
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// Encodes the signed body alone, without signature algorithm and signature, so that the result can
// be compared byte for byte with a .tbs file. Given a null pointer, i2d allocates the buffer
// itself; the bytes are copied out before OPENSSL_free releases it.
std::string CRLInfoDer(X509_CRL_INFO* list) {
    unsigned char* der = nullptr;
    const int length = i2d_X509_CRL_INFO(list, &der);
    EXPECT_GT(length, 0);
    std::string bytes(reinterpret_cast<char*>(der), static_cast<size_t>(length));
    OPENSSL_free(der);
    return bytes;
}

// The complete list with its signature, in the form that the openssl crl command reads from a
// file.
std::string CRLDer(X509_CRL* crl) {
    unsigned char* der = nullptr;
    const int length = i2d_X509_CRL(crl, &der);
    EXPECT_GT(length, 0);
    std::string bytes(reinterpret_cast<char*>(der), static_cast<size_t>(length));
    OPENSSL_free(der);
    return bytes;
}

// The components carry their own leading dot: ".6.1" names an identifier two levels below the arc,
// and "" the arc itself.
std::string Arc(const std::string& components) { return std::string(cRightTavrelArc) + components; }

// Writes the first element inside the outer SEQUENCE of a DER file (the
// signed body of a CRL) to a second file.
constexpr const char* cFirstElement = R"(import sys
d = open(sys.argv[1], 'rb').read()
def header(at):
    l = d[at + 1]
    if l < 128: return 2, l
    n = l & 127
    return 2 + n, int.from_bytes(d[at + 2:at + 2 + n], 'big')
h, _ = header(0)
ih, il = header(h)
open(sys.argv[2], 'wb').write(d[h:h + ih + il]))";

// The certificates and lists are made once for the suite and shared by its tests through pki.
// Tests load what they need into objects of their own and change only those; the files they add,
// made.der and attribute.der, go into the same directory.
class OwnIdentifiersTest : public ::testing::Test {
protected:
    // The order matters: the inner lists need the certificates, the configuration sections contain
    // the inner lists' bytes as hex, and the outer lists are made from those sections. OpenSSL is
    // set up first because the tests also call it in this process.
    static void SetUpTestSuite() {
        InitializeOpenSSL(false);
        pki = new TestPKI();
        pki->SelfSigned("ca", "/CN=Main Authority");
        pki->SelfSigned("other", "/CN=Other Authority");
        pki->Issue("leaf", "/CN=Leaf", "other", cryptotest::cLeaf, 99);
        pki->MakeCRL("inner1", "other", true, "leaf");
        pki->MakeCRL("inner2", "other", false);
        // The signed bodies (TBSCertList) of the inner lists, cut out by openssl.
        for (const char* inner : {"inner1", "inner2"}) {
            // The script walks binary tag and length bytes, so the PEM list is turned into DER
            // before the body is cut out.
            const std::string name = inner;
            pki->Run("openssl crl -in " + name + ".pem -outform DER -out " + name + ".der");
            pki->Run("python3 -c " + TestPKI::Q(cFirstElement) + " " + name + ".der " + name + ".tbs");
        }
        // The value of the indirect extension is the bare body of inner1 with nothing wrapped
        // around it, which is why the read test can compare against inner1.tbs directly.
        std::string sections = "[crl_indirect]\n" + Arc(".4") + " = DER:" +
                               Hex(testsupport::ReadWholeFile(pki->Path("inner1.tbs"))) + "\n";
        const std::string certs = Hex(DerOf("ca")) + Hex(DerOf("other"));
        // The same bytes as certs, but raw: the length field counts bytes, and the hex text is
        // twice as long.
        const std::string setBody = DerOf("ca") + DerOf("other");
        // A1 is the constructed context tag [1], standing where a SET tag would be. The
        // certificates follow it in the order ca, other, and the read test expects them back in
        // that order.
        sections += "[crl_supporting]\n" + Arc(".7") + " = DER:A1" + LengthHex(setBody.size()) + certs + "\n";
        // 0500 is a DER NULL: well-formed, but neither a list body nor a set of certificates. So
        // the damage lies in the type of the value and not in a broken encoding.
        sections += "[crl_damaged]\n" + Arc(".4") + " = DER:0500\n" + Arc(".7") + " = DER:0500\n";
        // The sections are appended to the existing configuration before the lists are made,
        // because -crlexts refers to a section by its name.
        testsupport::WriteWholeFile(pki->Path("openssl.cnf"),
                                    testsupport::ReadWholeFile(pki->Path("openssl.cnf")) + sections);
        for (const char* section : {"crl_indirect", "crl_supporting", "crl_damaged"}) {
            const std::string name = section;
            // One name serves as section, as argument of CAConfig and as file name, so a new kind
            // of list needs a section above and an entry in this loop.
            pki->Run("openssl ca -gencrl" + pki->CAConfig(name, "ca") + " -crlhours 24 -crlexts " + name + " -out " + name + ".pem");
        }
    }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }
    static std::string DerOf(const std::string& name) { return pki->Der(name); }
    // The DER length field as hex: below 128 one byte, below 256 the byte 81 and the length,
    // otherwise 82 and two bytes, high byte first. 100 gives "64", 200 gives "81C8" and 1500
    // (0x05DC) gives "8205DC". Two bytes reach up to 65535; a longer content would need another
    // case.
    static std::string LengthHex(size_t length) {
        if (length < 128) return Hex(std::string(1, static_cast<char>(length)));
        if (length < 256) return "81" + Hex(std::string(1, static_cast<char>(length)));
        return "82" + Hex(std::string{static_cast<char>(length >> 8), static_cast<char>(length & 255)});
    }
    // Static because the suite's set-up and tear-down run without a fixture object, while each
    // test gets a new one.
    static TestPKI* pki;
};

TestPKI* OwnIdentifiersTest::pki = nullptr;

TEST_F(OwnIdentifiersTest, IdentifiersSitOnTheArcWithTheirNames) {
    // The role user first: it registers its parent A.6 before itself.
    const int user = ZIVRoleCustomSiteUserNID();
    EXPECT_EQ(OBJ_txt2nid(Arc(".6").c_str()), ZIVRoleNID());
    struct Row {
        int nid;
        std::string dotted, shortName, longName;
        int contentLength;
    };
    // contentLength is the size of the encoded identifier without tag and length. A component
    // below 128 takes one byte, so ".4" adds one to the arc's 8 and ".6.1" adds two, giving 9 and
    // 10.
    const Row rows[] = {
        {RightTavrelNID(), Arc(""), "tavrel", "Tavrel", 8},
        {ZIVIndirectRevocationNID(), Arc(".4"), "ziv indirect revocation list", "ZIV Indirect Revocation List", 9},
        {ZIVActionAuthorizationNID(), Arc(".5"), "ziv action authorized", "ZIV Action Authorized", 9},
        {ZIVRoleNID(), Arc(".6"), "ziv role", "ZIV Role", 9},
        {ZIVRoleCustomSiteOwnerNID(), Arc(".6.1"), "ziv custom site owner", "ZIV Custom Site Owner", 10},
        {user, Arc(".6.2"), "ziv custom site user", "ZIV Custom Site User", 10},
        {TavrelSupportingCertificatesNID(), Arc(".7"), "ziv crl supporting certificates",
         "ZIV CRL Supporting Certificates", 9},
        {ZIVIntendedSiteNID(), Arc(".9"), "ziv intended site", "ZIV Intended Site", 9},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dotted);
        // Checked first because OBJ_txt2nid answers NID_undef for an unknown identifier: without
        // this line a failed registration would satisfy the next comparison.
        EXPECT_NE(row.nid, NID_undef);
        EXPECT_EQ(OBJ_txt2nid(row.dotted.c_str()), row.nid);
        EXPECT_EQ(OBJ_nid2sn(row.nid), row.shortName);
        EXPECT_EQ(OBJ_nid2ln(row.nid), row.longName);
        EXPECT_EQ(OBJ_length(OBJ_nid2obj(row.nid)), static_cast<size_t>(row.contentLength));
    }
    EXPECT_EQ(ZIVIntendedSiteNID(), rows[7].nid);  // later calls keep the NID
}

// position is the cursor that the first call sets and the following calls move on, so the same
// variable has to go through the whole walk over one list.
TEST_F(OwnIdentifiersTest, IndirectListMadeByOpenSSLIsRead) {
    AutoX509_CRL crl = pki->LoadCRL("crl_indirect");
    ASSERT_FALSE(crl.IsEmpty());
    int position = 0;
    AutoX509_CRL_INFO first = GetFirstZIVIndirectRevocation(crl, position);
    ASSERT_FALSE(first.IsEmpty());
    // Equal bytes show that the body was taken whole and encodes again without a change.
    EXPECT_EQ(CRLInfoDer(first), testsupport::ReadWholeFile(pki->Path("inner1.tbs")));
    // Asked twice: a walk that has reached its end stays there and does not start over.
    EXPECT_TRUE(GetNextZIVIndirectRevocation(crl, position).IsEmpty());
    EXPECT_TRUE(GetNextZIVIndirectRevocation(crl, position).IsEmpty());
    EXPECT_TRUE(GetSupportingCertificates(crl).IsEmpty());  // none carried: null, no error
}

// A value of the wrong type is treated like a missing extension and raises nothing. A null list is
// different: it is an error of the call, and each reader throws its own exception for it.
TEST_F(OwnIdentifiersTest, DamagedValuesReadAsAbsent) {
    AutoX509_CRL crl = pki->LoadCRL("crl_damaged");
    ASSERT_FALSE(crl.IsEmpty());
    int position = 0;
    EXPECT_TRUE(GetFirstZIVIndirectRevocation(crl, position).IsEmpty());
    EXPECT_TRUE(GetNextZIVIndirectRevocation(crl, position).IsEmpty());
    EXPECT_TRUE(GetSupportingCertificates(crl).IsEmpty());
    EXPECT_THROW(GetFirstZIVIndirectRevocation(nullptr, position), GetZIVIndirectRevocationFailed);
    EXPECT_THROW(GetSupportingCertificates(nullptr), GetCRLSupportingCertificatesFailed);
}

TEST_F(OwnIdentifiersTest, SupportingCertificatesMadeByOpenSSLAreRead) {
    AutoX509_CRL crl = pki->LoadCRL("crl_supporting");
    AutoX509Stack certificates = GetSupportingCertificates(crl);
    // An ASSERT, since the lines below take elements 0 and 1.
    ASSERT_EQ(certificates.Count(), 2);
    AutoX509 ca = pki->Load("ca");
    AutoX509 other = pki->Load("other");
    EXPECT_EQ(X509_cmp(certificates.At(0), ca), 0);
    EXPECT_EQ(X509_cmp(certificates.At(1), other), 0);
}

// Starts from inner2, gives it two indirect lists and a set of certificates, signs it again, and
// then has the result judged twice: by the openssl command from the file, and by our own readers
// from memory.
TEST_F(OwnIdentifiersTest, ExtensionsMadeHereAreWhatOpenSSLParses) {
    AutoX509_CRL crl = pki->LoadCRL("inner2");
    DeleteExtensionsByNID(crl, NID_authority_key_identifier);
    AutoX509_CRL source = pki->LoadCRL("crl_indirect");
    int position = 0;
    AutoX509_CRL_INFO list = GetFirstZIVIndirectRevocation(source, position);
    AddZIVIndirectRevocationExtension(crl, list);
    const std::string inner2 = testsupport::ReadWholeFile(pki->Path("inner2.tbs"));
    // d2i moves the cursor and not the string, so inner2 remains whole for the comparison further
    // down.
    const unsigned char* cursor = reinterpret_cast<const unsigned char*>(inner2.data());
    AutoX509_CRL_INFO second(d2i_X509_CRL_INFO(nullptr, &cursor, static_cast<long>(inner2.size())));
    ASSERT_FALSE(second.IsEmpty());
    // The same extension a second time: the list then carries two of this identifier, and adding
    // must not replace the first one.
    AddZIVIndirectRevocationExtension(crl, second);
    AutoX509Stack certificates = CreateX509Stack();
    AutoX509 other = pki->Load("other");
    AutoX509 ca = pki->Load("ca");
    PushX509(certificates, other);  // given out of order: the set sorts them
    PushX509(certificates, ca);
    AddSupportingCertificatesExtension(crl, certificates);
    AutoBIO keyIn = NewFileReadBIO(FileLocation(pki->Path("other.key").c_str()));
    AutoEVP_PKEY key(PEM_read_bio_PrivateKey(keyIn, nullptr, nullptr, nullptr));
    // Signing comes after the last change to the extensions, because the signature covers them.
    // The key is that of "other", whose certificate the verification below is given.
    Sign(crl, key, EVP_sha256());
    testsupport::WriteWholeFile(pki->Path("made.der"), CRLDer(crl));

    const std::string text = pki->Output("openssl crl -inform DER -in made.der -noout -text");
    // openssl prints the word "critical" between the colon and the line end, so a colon, a space
    // and a line end mean that the flag is not set. The identifier shows in dotted form because
    // the separate openssl process does not have the names registered here.
    EXPECT_NE(text.find(Arc(".4") + ": \n"), std::string::npos) << text;  // not critical
    EXPECT_NE(text.find(Arc(".7") + ": \n"), std::string::npos) << text;
    EXPECT_NE(pki->Output("openssl crl -inform DER -in made.der -noout -CAfile other.pem").find("verify OK"),
              std::string::npos);

    // The set's elements in DER order, as asn1parse finds them.
    int at = X509_CRL_get_ext_by_NID(crl, TavrelSupportingCertificatesNID(), -1);
    // The search began at -1, before the first extension, and a negative result means not found;
    // it must not be used as an index.
    ASSERT_GE(at, 0);
    // The string belongs to the extension inside crl and is not freed here; its bytes are copied
    // into setBytes.
    ASN1_OCTET_STRING* value = X509_EXTENSION_get_data(X509_CRL_get_ext(crl, at));
    const std::string setBytes(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                               static_cast<size_t>(ASN1_STRING_length(value)));
    const std::vector<std::string> elements = pki->SetElements(setBytes);
    ASSERT_EQ(elements.size(), 2u);
    // std::string compares its characters as unsigned bytes, which is the order DER asks of the
    // elements of a SET OF.
    EXPECT_LT(elements[0], elements[1]);
    // Which certificate sorts first depends on their bytes, so both orders pass, provided that
    // each certificate is there once.
    EXPECT_TRUE((elements[0] == DerOf("ca") && elements[1] == DerOf("other")) ||
                (elements[0] == DerOf("other") && elements[1] == DerOf("ca")));
    AutoX509Stack read = GetSupportingCertificates(crl);
    EXPECT_EQ(read.Count(), 2);
    position = 0;
    AutoX509_CRL_INFO back = GetFirstZIVIndirectRevocation(crl, position);
    ASSERT_FALSE(back.IsEmpty());
    // The lists come back in the order they were added: inner1 from the first call, inner2 from
    // the next.
    EXPECT_EQ(CRLInfoDer(back), testsupport::ReadWholeFile(pki->Path("inner1.tbs")));
    AutoX509_CRL_INFO backSecond = GetNextZIVIndirectRevocation(crl, position);
    ASSERT_FALSE(backSecond.IsEmpty());
    EXPECT_EQ(CRLInfoDer(backSecond), inner2);
    EXPECT_TRUE(GetNextZIVIndirectRevocation(crl, position).IsEmpty());
    const std::string parsed = pki->Output("openssl asn1parse -inform DER -in made.der");
    size_t count = 0;
    // The line end in the searched text keeps a longer identifier with the same beginning from
    // being counted. Searching on from at + 1 leaves the match just found behind.
    for (size_t at = parsed.find(":" + Arc(".4") + "\n"); at != std::string::npos;
         at = parsed.find(":" + Arc(".4") + "\n", at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 2u) << parsed;

    DeleteZIVIndirectRevocationExtensions(crl);
    DeleteSupportingCertificates(crl);
    // Empty already on the first call, so the deletion took both indirect lists and not just one
    // of them.
    EXPECT_TRUE(GetFirstZIVIndirectRevocation(crl, position).IsEmpty());
    EXPECT_TRUE(GetSupportingCertificates(crl).IsEmpty());
}

// A signer info with the attribute of the NID given as the ASN.1 type.
PKCS7_SIGNER_INFO* SignerWith(int nid, int type, void* value) {
    // NID_undef gives a signer without attributes, and type and value are then ignored. Otherwise
    // the attribute takes over value, so the caller frees only the signer.
    PKCS7_SIGNER_INFO* signer = PKCS7_SIGNER_INFO_new();
    if (nid != NID_undef) {
        EXPECT_EQ(PKCS7_add_signed_attribute(signer, nid, type, value), 1);
    }
    return signer;
}

// The text is copied in, with its length taken from size(), so an empty text gives an empty
// string. The caller owns the result until an attribute takes it over.
ASN1_OCTET_STRING* Octets(const std::string& text) {
    ASN1_OCTET_STRING* octets = ASN1_OCTET_STRING_new();
    ASN1_OCTET_STRING_set(octets, reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    return octets;
}

// The site is compared byte for byte: another letter case or one trailing space is a mismatch. An
// attribute of another type counts as absent, and absence is refused only where the site is
// required. An empty value is present and therefore fails even when not required.
TEST_F(OwnIdentifiersTest, IntendedSiteCheck) {
    const int nid = ZIVIntendedSiteNID();
    struct Row {
        const char* name;
        int type;  // V_ASN1_OCTET_STRING, V_ASN1_UTF8STRING, or -1 for no attribute
        const char* value;
        bool required;
        int outcome;  // 0 passes, 1 not present, 2 does not match
    };
    const Row rows[] = {
        {"exact", V_ASN1_OCTET_STRING, "Site One", false, 0},
        {"exact required", V_ASN1_OCTET_STRING, "Site One", true, 0},
        {"letter case", V_ASN1_OCTET_STRING, "site one", false, 2},
        {"longer", V_ASN1_OCTET_STRING, "Site One ", false, 2},
        {"empty", V_ASN1_OCTET_STRING, "", false, 2},
        {"absent", -1, "", false, 0},
        {"absent required", -1, "", true, 1},
        {"UTF8String counts as absent", V_ASN1_UTF8STRING, "Site One", false, 0},
        {"UTF8String required", V_ASN1_UTF8STRING, "Site One", true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Octets is called only where an attribute is made; for an absent one there would be
        // nobody to free its string. In the UTF8String rows the type passed here marks the
        // attribute, while the string is made the same way.
        PKCS7_SIGNER_INFO* signer = row.type < 0 ? SignerWith(NID_undef, 0, nullptr)
                                                 : SignerWith(nid, row.type, Octets(row.value));
        // The three ways out compare the row with their own number, so a check that passes where 2
        // is expected fails just as the wrong exception does.
        try {
            CheckZIVIntendedSite(signer, "Site One", row.required);
            EXPECT_EQ(row.outcome, 0);
        } catch (const IntendedSiteNotPresent&) {
            EXPECT_EQ(row.outcome, 1);
        } catch (const IntendedSiteDoesNotMatch&) {
            EXPECT_EQ(row.outcome, 2);
        }
        PKCS7_SIGNER_INFO_free(signer);
    }
    // Without a signer the check fails even though the site is not required; it is not taken for
    // an absent attribute.
    EXPECT_THROW(CheckZIVIntendedSite(nullptr, "x", false), GetZIVIntendedSiteFailed);
}

// A present false denies whether or not the authorization is required. Absence and a value of the
// wrong type are treated alike: they deny only when it is required.
TEST_F(OwnIdentifiersTest, ActionAuthorizationCheck) {
    struct Row {
        const char* name;
        int value;  // -1 absent, 2 an OCTET STRING, else the BOOLEAN
        bool required;
        bool passes;
    };
    const Row rows[] = {
        {"true", 1, false, true},          {"true required", 1, true, true},
        {"false", 0, false, false},        {"false required", 0, true, false},
        {"absent", -1, false, true},       {"absent required", -1, true, false},
        {"wrong type", 2, false, true},    {"wrong type required", 2, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Made for every row but used only for the two BOOLEAN ones; in the others the holder
        // frees it at the end of the pass.
        AutoX509Attribute attribute = MakeZIVActionAuthorizationAttribute(row.value == 1);
        PKCS7_SIGNER_INFO* signer = PKCS7_SIGNER_INFO_new();
        if (row.value == 0 || row.value == 1) {
            // PKCS7_set_signed_attributes copies the attributes, so the stack still owns the
            // released one and is freed together with it.
            STACK_OF(X509_ATTRIBUTE)* attributes = sk_X509_ATTRIBUTE_new_null();
            sk_X509_ATTRIBUTE_push(attributes, attribute.Release());
            PKCS7_set_signed_attributes(signer, attributes);
            sk_X509_ATTRIBUTE_pop_free(attributes, X509_ATTRIBUTE_free);
        } else if (row.value == 2) {
            // The right identifier with an OCTET STRING in place of the BOOLEAN; the attribute
            // takes over the string.
            PKCS7_add_signed_attribute(signer, ZIVActionAuthorizationNID(), V_ASN1_OCTET_STRING, Octets("yes"));
        }
        if (row.passes) {
            EXPECT_NO_THROW(CheckZIVActionAuthorization(signer, row.required));
        } else {
            EXPECT_THROW(CheckZIVActionAuthorization(signer, row.required), ActionAuthorizationDenied);
        }
        PKCS7_SIGNER_INFO_free(signer);
    }
    EXPECT_THROW(GetZIVActionAuthorization(nullptr, true), GetZIVActionAuthorizationFailed);
}

TEST_F(OwnIdentifiersTest, AttributesAsOpenSSLParsesThem) {
    AutoX509Attribute site = MakeIntendedSiteAttribute("Site One");
    AutoX509Attribute action = MakeZIVActionAuthorizationAttribute(true);
    // The pairs borrow the pointers from site and action, which outlive the loop. DER encodes true
    // as the byte FF, which asn1parse prints as 255.
    for (auto [attribute, expected] : {std::pair<X509_ATTRIBUTE*, std::string>{site, "OCTET STRING      :Site One"},
                                       std::pair<X509_ATTRIBUTE*, std::string>{action, "BOOLEAN           :255"}}) {
        unsigned char* der = nullptr;
        const int length = i2d_X509_ATTRIBUTE(attribute, &der);
        ASSERT_GT(length, 0);
        testsupport::WriteWholeFile(pki->Path("attribute.der"), std::string(reinterpret_cast<char*>(der), length));
        OPENSSL_free(der);
        const std::string parsed = pki->Output("openssl asn1parse -inform DER -in attribute.der");
        SCOPED_TRACE(parsed);
        // The dot after the arc demands an identifier below it, not the arc itself.
        EXPECT_NE(parsed.find(":" + std::string(cRightTavrelArc) + "."), std::string::npos);
        EXPECT_NE(parsed.find("SET"), std::string::npos);
        EXPECT_NE(parsed.find(expected), std::string::npos);
    }
}

}  // namespace
