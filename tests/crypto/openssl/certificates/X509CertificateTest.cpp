// Certificate owners and wrappers against certificates the openssl command
// made, with `openssl x509` as the oracle for fingerprints, names and
// extensions.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/x509v3.h>

#include <memory>
#include <string>
#include <vector>

#include "../../TestPKI.h"
#include "crypto/openssl/pkcs7/AutoEVP_PKEY.h"
#include "crypto/openssl/certificates/AutoX509.h"
#include "crypto/openssl/certificates/AutoX509Extension.h"
#include "crypto/openssl/OpenSSLError.h"
#include "crypto/openssl/OpenSSLSetup.h"

namespace {

using cryptotest::TestPKI;

// Takes the length from the data and not from a terminator, so zero bytes survive, as the
// BMPString test needs.
std::string Text(ConstData data) { return std::string(data.Chars(), data.Length()); }

// Formats bytes the way openssl prints a fingerprint: upper-case hex, high digit first, with
// colons between. The bytes 0A FF become "0A:FF", and empty data gives an empty string.
std::string HexColon(ConstData data) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (uint32_t i = 0; i < data.Length(); ++i) {
        if (i) text += ':';
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

// Cuts the vector down to the bytes actually written, so a generous bound would go unnoticed here;
// the fingerprint test compares the size with the bound itself.
std::vector<byte> WriteDer(X509* certificate) {
    std::vector<byte> bytes(X509WrittenSizeBound(certificate));
    Buffer buffer(Data(bytes.data(), static_cast<uint32_t>(bytes.size())));
    WriteX509(buffer, certificate);
    bytes.resize(buffer.UsedLength());
    return bytes;
}

// One set of certificates serves the whole suite, and each test loads its own objects from the
// files. A test that edits or signs a certificate therefore changes only its copy in memory.
class X509CertificateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitializeOpenSSL(false);
        pki = new TestPKI();
        pki->SelfSigned("root", "/CN=Test Root/O=Ziv Tests");
        // leaf, leafnokeyid and otherkey share issuer, subject and serial number. They differ only
        // where the comparison tests look: leafnokeyid has the key of leaf but no key id, and
        // otherkey has a key and key id of its own.
        pki->Issue("leaf", "/O=Ziv Tests/CN=First Leaf/CN=Second Leaf", "root", cryptotest::cLeaf, 0x1234ABCD);
        pki->Issue("leafnokeyid", "/O=Ziv Tests/CN=First Leaf/CN=Second Leaf", "root", cryptotest::cNoKeyID, 0x1234ABCD,
                   30, "leaf");
        pki->Issue("otherkey", "/O=Ziv Tests/CN=First Leaf/CN=Second Leaf", "root", cryptotest::cLeaf, 0x1234ABCD);
        // CE A9 is the UTF-8 form of the Greek capital omega, U+03A9, a character that the
        // BMPString test expects to find stored in two bytes.
        pki->Issue("bmp", "/CN=\xCE\xA9mega", "root", cryptotest::cLeaf, 3);
        pki->Issue("nocn", "/O=Only Organization", "root", cryptotest::cLeaf, 4);
        pki->MakeKey("rsa", true);
        // Same name and serial number as root but a different key, so a comparison of serial
        // numbers cannot tell them apart while one of public keys can.
        pki->SelfSigned("rsaroot", "/CN=Test Root/O=Ziv Tests", cryptotest::cCA, 1, 30, "rsa");
    }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }
    static TestPKI* pki;
};

TestPKI* X509CertificateTest::pki = nullptr;

TEST_F(X509CertificateTest, SHA1HashIsTheFingerprintOfTheWrittenDer) {
    for (const char* name : {"root", "leaf", "bmp"}) {
        SCOPED_TRACE(name);
        AutoX509 certificate = pki->Load(name);
        const ConstData hash = SHA1Hash(certificate);
        ASSERT_EQ(hash.Length(), 20u);
        const std::string expected = pki->Output("openssl x509 -noout -fingerprint -sha1 -in " + std::string(name) + ".pem");
        // Checks the hash against the command's own output, so a mistake shared by the library
        // wrappers cannot hide; the digest computed below then ties it to the bytes WriteX509
        // produces.
        EXPECT_EQ("sha1 Fingerprint=" + HexColon(hash) + "\n", expected);

        const std::vector<byte> der = WriteDer(certificate);
        EXPECT_EQ(der.size(), X509WrittenSizeBound(certificate));
        EXPECT_EQ(std::string(der.begin(), der.end()), pki->Der(name));
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        ASSERT_EQ(EVP_Digest(der.data(), der.size(), digest, &length, EVP_sha1(), nullptr), 1);
        EXPECT_EQ(Text(hash), std::string(reinterpret_cast<char*>(digest), length));
        // The view is the certificate's own: asked again, the same bytes in the same place.
        EXPECT_EQ(SHA1Hash(certificate).Start(), hash.Start());
    }
    // A null certificate gives an empty view and not an exception.
    EXPECT_TRUE(SHA1Hash(nullptr).IsEmpty());
}

TEST_F(X509CertificateTest, SHA1HashLivesAsLongAsTheCertificateNotItsFirstOwner) {
    AutoX509 first = pki->Load("leaf");
    // The extra reference is for second. Without it, two owners would release a single reference
    // and the certificate would be freed twice.
    X509_up_ref(first);
    AutoX509 second(first.Get());
    const ConstData hash = SHA1Hash(first);
    const std::string copy = Text(hash);
    // Drops one of the two references. The certificate lives on through second, and with it the
    // memory that hash points into.
    first = AutoX509();
    EXPECT_EQ(Text(hash), copy);  // ASan reports a read of freed memory here if the view died
    EXPECT_EQ(SHA1Hash(second).Start(), hash.Start());
}

TEST_F(X509CertificateTest, NameEntriesAreTheFirstOfTheirKindAsStored) {
    AutoX509 leaf = pki->Load("leaf");
    // Confirms first that both common names really are in the subject, so that the answer "First
    // Leaf" shows a choice between two entries.
    const std::string subject = pki->Output("openssl x509 -noout -subject -nameopt multiline,-esc_msb,utf8 -in leaf.pem");
    EXPECT_NE(subject.find("commonName                = First Leaf"), std::string::npos) << subject;
    EXPECT_NE(subject.find("commonName                = Second Leaf"), std::string::npos) << subject;
    EXPECT_EQ(Text(FirstCommonName(leaf)), "First Leaf");
    EXPECT_EQ(Text(FirstOrganization(leaf)), "Ziv Tests");
    // A kind of entry that the name lacks gives empty data, as a null certificate does below.
    EXPECT_EQ(Text(FirstNameEntry(leaf, NID_countryName)), "");

    AutoX509 nocn = pki->Load("nocn");
    EXPECT_TRUE(FirstCommonName(nocn).IsEmpty());
    EXPECT_EQ(Text(FirstOrganization(nocn)), "Only Organization");
    EXPECT_TRUE(FirstCommonName(nullptr).IsEmpty());
}

TEST_F(X509CertificateTest, BMPStringCommonNameComesBackAsUTF16BigEndian) {
    const std::string parsed = pki->Output("openssl asn1parse -in bmp.pem");
    // A precondition: if the command had stored the name in another string type, the byte
    // comparison below would test something else.
    ASSERT_NE(parsed.find("BMPSTRING"), std::string::npos) << parsed;
    AutoX509 bmp = pki->Load("bmp");
    // The bytes come back as stored, without conversion to UTF-8. Five characters take ten bytes:
    // 03 A9 for omega, then 00 before each of m, e, g and a. The length is explicit because of
    // those zeros.
    EXPECT_EQ(Text(FirstCommonName(bmp)), std::string("\x03\xA9\0m\0e\0g\0a", 10));
}

TEST_F(X509CertificateTest, SerialNumbersAndKeysCompare) {
    AutoX509 leaf = pki->Load("leaf");
    AutoX509 nokeyid = pki->Load("leafnokeyid");
    AutoX509 otherkey = pki->Load("otherkey");
    AutoX509 root = pki->Load("root");
    AutoX509 rsaroot = pki->Load("rsaroot");
    EXPECT_EQ(pki->Output("openssl x509 -noout -serial -in leaf.pem"), "serial=1234ABCD\n");
    EXPECT_TRUE(SerialNumbersAreEqual(leaf, otherkey));
    EXPECT_TRUE(SerialNumbersAreEqual(root, rsaroot));  // same serial, different issuers' keys
    EXPECT_FALSE(SerialNumbersAreEqual(leaf, root));
    // A null certificate compares as unequal, for serial numbers and for keys alike.
    EXPECT_FALSE(SerialNumbersAreEqual(leaf, nullptr));

    EXPECT_TRUE(PublicKeysAreEqual(leaf, nokeyid));  // two certificates, one key
    EXPECT_FALSE(PublicKeysAreEqual(leaf, otherkey));
    EXPECT_FALSE(PublicKeysAreEqual(root, rsaroot));  // encodings of different lengths
    EXPECT_FALSE(PublicKeysAreEqual(nullptr, root));
}

TEST_F(X509CertificateTest, IdenticalForLookupNeedsEqualKeyIDsOnlyWhenBothHaveOne) {
    AutoX509 leaf = pki->Load("leaf");
    AutoX509 nokeyid = pki->Load("leafnokeyid");
    AutoX509 otherkey = pki->Load("otherkey");
    AutoX509 root = pki->Load("root");
    // The key id is missing on one side, so the remaining fields decide, and the answer must be
    // the same in both directions. Against otherkey both sides have a key id and these differ, so
    // the match fails although the serial numbers are equal.
    EXPECT_TRUE(IdenticalForCertificateLookup(leaf, nokeyid));
    EXPECT_TRUE(IdenticalForCertificateLookup(nokeyid, leaf));
    EXPECT_FALSE(IdenticalForCertificateLookup(leaf, otherkey));
    EXPECT_FALSE(IdenticalForCertificateLookup(leaf, root));
}

TEST_F(X509CertificateTest, DecodingAndCopying) {
    EXPECT_THROW(CreateX509(ConstData()), CreateX509Failed);
    EXPECT_THROW(CreateX509(ConstData("not a certificate")), CreateX509Failed);
    // Decoding stops at the end of the certificate and ignores what follows, so success does not
    // mean that the whole input was used.
    const std::string der = pki->Der("leaf") + "trailing bytes";
    AutoX509 decoded = CreateX509(ConstData(der));
    AutoX509 leaf = pki->Load("leaf");
    EXPECT_EQ(X509_cmp(decoded, leaf), 0);
    // Null duplicates to an empty owner here, while DuplicateX509Extension and the other copies
    // below are given real objects. CreateX509 without arguments, by contrast, yields a blank
    // certificate that is not null.
    EXPECT_TRUE(DuplicateX509(nullptr).IsEmpty());
    AutoX509 copy = DuplicateX509(leaf);
    EXPECT_NE(copy.Get(), leaf.Get());
    EXPECT_EQ(X509_cmp(copy, leaf), 0);
    EXPECT_FALSE(CreateX509().IsEmpty());
}

TEST_F(X509CertificateTest, ExtensionsAreKeptDeletedAndMadeAsOpensslReadsThem) {
    AutoX509 leaf = pki->Load("leaf");
    EXPECT_THROW(DeleteExtensionsByNID(leaf, 99999), DeleteCertificateExtensionsByNID_Failed);
    EXPECT_EQ(X509_get_ext_count(leaf), 4);  // nothing changed
    // For a certificate the NID names the extension to keep and the others are deleted: four go
    // down to one. The overload for CRLs does the opposite and deletes the named one.
    DeleteExtensionsByNID(leaf, NID_subject_key_identifier);
    ASSERT_EQ(X509_get_ext_count(leaf), 1);
    EXPECT_EQ(OBJ_obj2nid(X509_EXTENSION_get_object(X509_get_ext(leaf, 0))), NID_subject_key_identifier);

    AutoX509 bare = pki->Load("leafnokeyid");
    DeleteExtensionsByNID(bare, NID_key_usage);  // only basicConstraints, which goes
    EXPECT_EQ(X509_get_ext_count(bare), 0);
    DeleteExtensionsByNID(bare, NID_key_usage);  // none left: nothing to do
    EXPECT_EQ(X509_get_ext_count(bare), 0);

    // The argument has named bit n at position n, so 1 << 5 is keyCertSign. OpenSSL's mask counts
    // from the top of the first byte, 0x80 >> 5 = 0x04, which is KU_KEY_CERT_SIGN; the two forms
    // must not be mixed.
    AddKeyUsageExtension(bare, 1UL << 5);
    EXPECT_EQ(X509_get_key_usage(bare), static_cast<uint32_t>(KU_KEY_CERT_SIGN));
    AutoBIO keyFile = NewFileReadBIO(FileLocation(pki->Path("root.key").c_str()));
    AutoEVP_PKEY key = ReadPrivateKey(keyFile, ConstData());
    // The edits above made the issuer's signature stale, so the certificate is signed again with
    // root's key once its extensions are final.
    Sign(bare, key, EVP_sha256());
    AutoBIO out = NewFileWriteBIO(FileLocation(pki->Path("keyusage.pem").c_str()));
    PEMWriteX509(out, bare);
    // Frees the BIO and so closes the file before the command reads it.
    out = AutoBIO();
    const std::string text = pki->Output("openssl x509 -noout -ext keyUsage -in keyusage.pem");
    EXPECT_EQ(text, "X509v3 Key Usage: critical\n    Certificate Sign\n");
    AutoX509 root = pki->Load("root");
    AutoEVP_PKEY rootKey = GetPublicKey(root);
    EXPECT_TRUE(IsSignedBy(bare, rootKey));
    EXPECT_FALSE(IsSignedBy(root, GetPublicKey(pki->Load("leaf"))));
}

TEST_F(X509CertificateTest, KeyUsageBitsFollowTheNamedBits) {
    struct Case {
        unsigned long usage;
        const char* text;
    };
    // Bit 8 is the first that needs a second byte in the BIT STRING, so the last row checks that
    // the encoding does not stop after eight bits.
    const Case cases[] = {
        {1UL << 0, "Digital Signature"},
        {1UL << 5, "Certificate Sign"},
        {(1UL << 5) | (1UL << 6), "Certificate Sign, CRL Sign"},
        {1UL << 8, "Decipher Only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AutoX509Extension extension = MakeKeyUsageExtension(c.usage);
        EXPECT_EQ(X509_EXTENSION_get_critical(extension), 1);
        AutoBIO out = NewBIO(BIO_s_mem());
        ASSERT_EQ(X509V3_EXT_print(out, extension, 0, 0), 1);
        char* data = nullptr;
        // The pointer belongs to the BIO and its text has no terminator, so the string is built
        // from the returned length while out is still alive.
        const long length = BIO_get_mem_data(out.Get(), &data);
        EXPECT_EQ(std::string(data, static_cast<size_t>(length)), c.text);
    }
    // A usage of 0 still produces an extension, marked critical like the others, and not an empty
    // owner.
    AutoX509Extension none = MakeKeyUsageExtension(0);
    EXPECT_EQ(X509_EXTENSION_get_critical(none), 1);
    EXPECT_THROW(MakeX509Extension(99999, false, nullptr), MakeX509Extension_Failed);
    AutoX509Extension copy = DuplicateX509Extension(none);
    EXPECT_NE(copy.Get(), none.Get());
}

TEST_F(X509CertificateTest, RegisteredExtensionTypesCanBeMade) {
    // A private object identifier encoded as an OCTET STRING, as the agent's
    // own extensions are; OpenSSL keeps the method, so it lives for the process.
    static X509V3_EXT_METHOD method;
    const int nid = OBJ_create("1.3.6.1.4.1.99999.20.1", "zivTestExtension", "ZIV test extension");
    ASSERT_NE(nid, NID_undef);
    // The object identifier exists by now but has no extension method, so making the extension
    // fails until RegisterX509ExtensionType has run.
    EXPECT_THROW(MakeX509Extension(nid, false, nullptr), MakeX509Extension_Failed);
    // Borrows the encoding functions of the subject key identifier, whose value is also an OCTET
    // STRING, and changes only the NID.
    method = *X509V3_EXT_get_nid(NID_subject_key_identifier);
    method.ext_nid = nid;
    EXPECT_EQ(RegisterX509ExtensionType(&method), nid);
    std::unique_ptr<ASN1_OCTET_STRING, decltype(&ASN1_OCTET_STRING_free)> value(ASN1_OCTET_STRING_new(),
                                                                                 &ASN1_OCTET_STRING_free);
    ASN1_OCTET_STRING_set(value.get(), reinterpret_cast<const unsigned char*>("\x01\x02"), 2);
    AutoX509Extension extension = MakeX509Extension(nid, true, value.get());
    EXPECT_EQ(X509_EXTENSION_get_critical(extension), 1);
    EXPECT_EQ(OBJ_obj2nid(X509_EXTENSION_get_object(extension)), nid);
    // The extension's value is the OCTET STRING's DER.
    const ASN1_OCTET_STRING* data = X509_EXTENSION_get_data(extension);
    // 04 is the OCTET STRING tag, 02 its length, then the two value bytes. This encoding is itself
    // the content of the extension's outer OCTET STRING, which is why a header is still seen here.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(data)), ASN1_STRING_length(data)),
              std::string("\x04\x02\x01\x02", 4));
}

TEST_F(X509CertificateTest, BuildingAndSigningACertificate) {
    AutoEVP_PKEY key = CreatePrivateKey(1024);
    AutoX509 certificate = CreateX509();
    // Versions are stored minus one, so 2 means v3.
    SetVersion(certificate, 2);
    const long serial = RandomSerialNumber();
    std::unique_ptr<ASN1_INTEGER, decltype(&ASN1_INTEGER_free)> number(ASN1_INTEGER_new(), &ASN1_INTEGER_free);
    ASN1_INTEGER_set(number.get(), serial);
    SetSerialNumber(certificate, number.get());
    std::unique_ptr<X509_NAME, decltype(&X509_NAME_free)> name(X509_NAME_new(), &X509_NAME_free);
    // The first -1 has the length taken from the terminated text, the second appends the entry at
    // the end, and 0 starts a new name component.
    X509_NAME_add_entry_by_txt(name.get(), "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Built"), -1, -1, 0);
    SetSubjectName(certificate, name.get());
    SetIssuerName(certificate, name.get());
    std::unique_ptr<ASN1_TIME, decltype(&ASN1_TIME_free)> now(ASN1_TIME_adj(nullptr, time(nullptr), 0, 0), &ASN1_TIME_free);
    // An offset of one day and zero seconds from the current time, which gives a validity of about
    // a day from now.
    std::unique_ptr<ASN1_TIME, decltype(&ASN1_TIME_free)> later(ASN1_TIME_adj(nullptr, time(nullptr), 1, 0), &ASN1_TIME_free);
    SetNotBefore(certificate, now.get());
    SetNotAfter(certificate, later.get());
    SetPublicKey(certificate, key);
    // Signing comes last because the signature covers the fields set above, including the public
    // key.
    Sign(certificate, key, EVP_sha256());
    EXPECT_TRUE(CertificateMatchesPrivateKey(certificate, key));
    // Reports a mismatch by throwing, so simply getting past this call is the check; the other key
    // below shows the failing side.
    CheckCertificateMatchesPrivateKey(certificate, key);
    AutoEVP_PKEY other = CreatePrivateKey(1024);
    EXPECT_THROW(CheckCertificateMatchesPrivateKey(certificate, other), CertificateDoesNotMatchPrivateKey);
    EXPECT_TRUE(IsSignedBy(certificate, key));
    EXPECT_EQ(Text(FirstCommonName(certificate)), "Built");
}

}  // namespace
