// PKCS#7 objects made by `openssl smime -sign` and `openssl cms -encrypt` are
// read, inspected and verified; objects built here refuse what they must.
#include "crypto/openssl/pkcs7/AutoPKCS7.h"

#include <gtest/gtest.h>

#include <openssl/err.h>

#include <string>

#include "crypto/openssl/asn1/AutoASN1OctetString.h"
#include "crypto/openssl/OpenSSLError.h"
#include "crypto/openssl/digests/OpenSSLHash.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "foundation/streams/DataReader.h"
#include "foundation/streams/DataWriter.h"
#include "support/TestSupport.h"
#include "../../CryptoFiles.h"

namespace {

using cryptotest::LoadCertificate;
using cryptotest::LoadKey;
using testsupport::ShellQuote;

const char cContent[] = "The signed content.\r\nA second line.\r\n";

class SpanReader : public DataReader {
public:
    explicit SpanReader(ConstData bytes) : m_rest(bytes) {}
    bool Finished() const override { return m_rest.IsEmpty(); }
    using DataReader::operator>>;
    void operator>>(Buffer& buffer) override {
        uint32_t n = std::min(buffer.UnusedLength(), m_rest.Length());
        buffer << m_rest.Sub(0, n);
        m_rest = m_rest.From(n);
    }

private:
    ConstData m_rest;
};

class StringWriter : public DataWriter {
public:
    DataWriter& operator<<(ConstData bytes) override {
        m_text.append(bytes.Chars(), bytes.Length());
        return *this;
    }
    std::string m_text;
};

// Three certificates: "a" (serial 1), one whose issuer is also CN=a but
// serial 2, and "c" with serial 1; the content signed by "a" and encrypted
// to it.
class PKCS7Files : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitializeOpenSSL(false);
        s_dir = new testsupport::TempDir;
        const testsupport::TempDir& dir = *s_dir;
        cryptotest::MakeCertificate(dir, "a", 1);
        cryptotest::MakeCertificate(dir, "b", 2, "a");
        cryptotest::MakeCertificate(dir, "c", 1);
        testsupport::WriteWholeFile(dir / "content", cContent);
        cryptotest::Run("openssl smime -sign -binary -md sha1 -in " + ShellQuote(dir / "content") + " -signer " +
            ShellQuote(dir / "a.pem") + " -inkey " + ShellQuote(dir / "a.key") + " -outform DER -out " +
            ShellQuote(dir / "signed.der"));
        cryptotest::Run("openssl cms -encrypt -binary -aes256 -in " + ShellQuote(dir / "content") + " -outform DER -out " +
            ShellQuote(dir / "enveloped.der") + " " + ShellQuote(dir / "a.pem"));
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    void TearDown() override { ERR_clear_error(); }

    static std::string Path(const std::string& name) { return *s_dir / name; }
    static AutoPKCS7 Read(const std::string& name) {
        AutoBIO in = NewFileReadBIO(FileLocation(Path(name).c_str()));
        return ReadPKCS7(in);
    }
    static PKCS7_SIGNER_INFO* FirstSigner(PKCS7* object) {
        return sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(object), 0);
    }

    static testsupport::TempDir* s_dir;
};

testsupport::TempDir* PKCS7Files::s_dir = nullptr;

TEST_F(PKCS7Files, SignedDataReadAndWrittenBack) {
    AutoPKCS7 signature = Read("signed.der");
    PKCS7_SIGNED* content = GetSigned(signature);
    EXPECT_EQ(sk_PKCS7_SIGNER_INFO_num(content->signer_info), 1);
    EXPECT_THROW(GetEnveloped(signature), WrongPKCS7Type);
    EXPECT_EQ(PKCS7_get_detached(signature.Get()), 1);

    AutoPKCS7 copy = DuplicatePKCS7(signature);
    AutoBIO out = NewBIO(BIO_s_mem());
    WritePKCS7(out, copy);
    char* bytes = nullptr;
    long length = BIO_get_mem_data(out.Get(), &bytes);
    EXPECT_EQ(std::string(bytes, static_cast<size_t>(length)), testsupport::ReadWholeFile(Path("signed.der")));

    auto signer = LoadCertificate(Path("a.pem"));
    AutoX509ReferenceStack signers = GetSigners(signature, nullptr);
    ASSERT_EQ(signers.Count(), 1);
    EXPECT_EQ(X509_cmp(signers.At(0), signer.get()), 0);
}

TEST_F(PKCS7Files, MatchesByIssuerAndSerialNumber) {
    AutoPKCS7 signature = Read("signed.der");
    PKCS7_SIGNER_INFO* info = FirstSigner(signature);
    auto a = LoadCertificate(Path("a.pem"));
    auto sameIssuerOtherSerial = LoadCertificate(Path("b.pem"));
    auto sameSerialOtherIssuer = LoadCertificate(Path("c.pem"));
    struct Row {
        const char* what;
        const PKCS7_SIGNER_INFO* info;
        X509* certificate;
        bool matches;
    };
    const Row rows[] = {
        {"the signer", info, a.get(), true},
        {"the issuer with another serial number", info, sameIssuerOtherSerial.get(), false},
        {"the serial number with another issuer", info, sameSerialOtherIssuer.get(), false},
        {"no certificate", info, nullptr, false},
        {"no signer info", nullptr, a.get(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Matches(row.info, row.certificate), row.matches);
    }
    PKCS7_SIGNER_INFO* bare = PKCS7_SIGNER_INFO_new();
    ASN1_INTEGER_free(bare->issuer_and_serial->serial);
    bare->issuer_and_serial->serial = nullptr;
    EXPECT_FALSE(Matches(bare, a.get()));
    PKCS7_SIGNER_INFO_free(bare);
}

// The digest BIO of an OpenSSLHash that received the content serves every
// signer check, and only the signer's algorithm verifies.
TEST_F(PKCS7Files, SignatureVerifiedAgainstTheStreamedDigest) {
    AutoPKCS7 signature = Read("signed.der");
    PKCS7_SIGNER_INFO* info = FirstSigner(signature);
    auto a = LoadCertificate(Path("a.pem"));
    OpenSSLHash hash;
    StartReceiveAndEnd(hash(SHA1()), ConstData(cContent));
    SignatureVerify(hash.Bio(), signature, info, a.get());
    SignatureVerify(hash.Bio(), signature, info, a.get());  // the digest state is left as it was
    EXPECT_EQ(hash.Value().AsHexString(),
              testsupport::RunCommand("openssl sha1 -r " + ShellQuote(Path("content"))).output.substr(0, 40));

    OpenSSLHash md5;
    StartReceiveAndEnd(md5(EVPInitializer::The().MD5()), ConstData(cContent));
    EXPECT_THROW(SignatureVerify(md5.Bio(), signature, info, a.get()), PKCS7SignatureVerifyFailed);
    ERR_clear_error();
    OpenSSLHash altered;
    StartReceiveAndEnd(altered(SHA1()), ConstData("The signed content.\r\n"));
    try {
        SignatureVerify(altered.Bio(), signature, info, a.get());
        ADD_FAILURE() << "an altered content verified";
    } catch (const PKCS7SignatureVerifyFailed& failure) {
        EXPECT_NE(std::string(failure.what()).find("digest failure"), std::string::npos) << failure.what();
    }
}

TEST_F(PKCS7Files, EnvelopedDataOfCMSDecrypted) {
    AutoPKCS7 envelope = Read("enveloped.der");
    PKCS7_ENVELOPE* enveloped = GetEnveloped(envelope);
    EXPECT_EQ(sk_PKCS7_RECIP_INFO_num(enveloped->recipientinfo), 1);
    EXPECT_THROW(GetSigned(envelope), WrongPKCS7Type);

    auto a = LoadCertificate(Path("a.pem"));
    AutoEVP_PKEY key = LoadKey(Path("a.key"));
    SpanReader encrypted(AsConstData(enveloped->enc_data->enc_data));
    AutoBIODeque chain = PKCS7DataDecode(envelope, key, encrypted, a.get());
    std::string plain;
    char area[7];  // small reads cross the cipher blocks
    int n;
    while ((n = BIO_read(chain, area, sizeof area)) > 0) plain.append(area, static_cast<size_t>(n));
    EXPECT_EQ(plain, cContent);
}

TEST_F(PKCS7Files, BuiltEnvelopes) {
    auto a = LoadCertificate(Path("a.pem"));
    auto b = LoadCertificate(Path("b.pem"));
    auto c = LoadCertificate(Path("c.pem"));
    AutoPKCS7 envelope = CreatePKCS7();
    EXPECT_THROW(GetEnveloped(envelope), WrongPKCS7Type);  // no type, no content yet
    SetType(envelope, NID_pkcs7_enveloped);
    STACK_OF(X509)* none = sk_X509_new_null();
    AddRecipients(envelope, none);
    EXPECT_EQ(sk_PKCS7_RECIP_INFO_num(GetEnveloped(envelope)->recipientinfo), 0);

    StringWriter writer;
    EXPECT_THROW(PKCS7DataInit(envelope, writer), PKCS7DataInitFailed);  // no cipher yet
    EXPECT_EQ(writer.m_text, "");
    ERR_clear_error();

    STACK_OF(X509)* three = sk_X509_new_null();
    sk_X509_push(three, a.get());
    sk_X509_push(three, c.get());
    sk_X509_push(three, b.get());
    AddRecipients(envelope, three);
    STACK_OF(PKCS7_RECIP_INFO)* recipients = GetEnveloped(envelope)->recipientinfo;
    ASSERT_EQ(sk_PKCS7_RECIP_INFO_num(recipients), 3);
    const char* expected[] = {"a", "c", "a"};  // by issuer name, in stack order
    const long serials[] = {1, 1, 2};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        PKCS7_ISSUER_AND_SERIAL* named = sk_PKCS7_RECIP_INFO_value(recipients, i)->issuer_and_serial;
        EXPECT_EQ(ASN1_INTEGER_get(named->serial), serials[i]);
        char name[64];
        X509_NAME_get_text_by_NID(named->issuer, NID_commonName, name, sizeof name);
        EXPECT_STREQ(name, expected[i]);
    }
    sk_X509_free(three);
    sk_X509_free(none);

    SetCipher(envelope, EVP_aes_256_cbc());
    AutoBIODeque chain = PKCS7DataInit(envelope, writer);
    chain.First() << ConstData(cContent);
    FlushBIO(chain);
    const size_t length = sizeof cContent - 1;
    EXPECT_EQ(writer.m_text.size(), (length / 16 + 1) * 16);  // padded to whole blocks
    EXPECT_EQ(writer.m_text.find("signed content"), std::string::npos);
}

TEST_F(PKCS7Files, RefusedObjects) {
    AutoBIO garbage = NewBIO(ConstData("not DER at all"));
    EXPECT_THROW(ReadPKCS7(garbage), ReadPKCS7Failed);
    ERR_clear_error();
    AutoPKCS7 signedData = CreatePKCS7();
    SetType(signedData, NID_pkcs7_signed);
    EXPECT_NE(GetSigned(signedData), nullptr);
    EXPECT_THROW(SetCipher(signedData, EVP_aes_256_cbc()), PKCS7SetCipherFailed);
    ERR_clear_error();
    EXPECT_THROW(SetType(signedData, NID_commonName), PKCS7SetTypeFailed);
    ERR_clear_error();
    SetDetached(signedData, true);
    EXPECT_EQ(PKCS7_get_detached(signedData.Get()), 1);
    AutoPKCS7SignerInfo signer(PKCS7_SIGNER_INFO_new());
    AddSigner(signedData, signer);
    EXPECT_TRUE(signer.IsEmpty());
}

TEST_F(PKCS7Files, CertificatesAndListsAdded) {
    auto a = LoadCertificate(Path("a.pem"));
    auto c = LoadCertificate(Path("c.pem"));
    AutoPKCS7 signedData = CreatePKCS7();
    SetType(signedData, NID_pkcs7_signed);
    STACK_OF(X509)* two = sk_X509_new_null();
    sk_X509_push(two, a.get());
    sk_X509_push(two, c.get());
    AddCertificates(signedData, two);
    sk_X509_free(two);
    STACK_OF(X509)* held = GetSigned(signedData)->cert;
    ASSERT_EQ(sk_X509_num(held), 2);
    EXPECT_EQ(X509_cmp(sk_X509_value(held, 0), a.get()), 0);
    EXPECT_EQ(X509_cmp(sk_X509_value(held, 1), c.get()), 0);

    STACK_OF(X509_CRL)* lists = sk_X509_CRL_new_null();
    X509_CRL* crl = X509_CRL_new();
    sk_X509_CRL_push(lists, crl);
    AddRevocationLists(signedData, lists);
    sk_X509_CRL_pop_free(lists, X509_CRL_free);  // the object holds a reference of its own
    EXPECT_EQ(sk_X509_CRL_num(GetSigned(signedData)->crl), 1);

    AutoPKCS7 envelope = CreatePKCS7();
    SetType(envelope, NID_pkcs7_enveloped);
    EXPECT_THROW(AddCertificate(envelope, a.get()), PKCS7AddCertificateFailed);
}

}  // namespace
