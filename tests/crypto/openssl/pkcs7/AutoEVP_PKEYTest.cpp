#include "crypto/openssl/pkcs7/AutoEVP_PKEY.h"

#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>

#include <stdexcept>
#include <string>

#include "crypto/openssl/asn1/AutoASN1OctetString.h"
#include "crypto/openssl/certificates/AutoAuthorityKeyID.h"
#include "crypto/openssl/MakeDiagnosticMessage.h"
#include "crypto/openssl/OpenSSLError.h"
#include "support/TestSupport.h"
#include "../../CryptoFiles.h"

namespace {

using testsupport::ShellQuote;

TEST(AutoEVP_PKEY, MadeKeysAsOpenSSLReadsThem) {
    testsupport::TempDir dir;
    AutoEVP_PKEY key = CreatePrivateKey(1024);
    EXPECT_EQ(EVP_PKEY_get_bits(key), 1024);
    BIGNUM* exponent = nullptr;
    ASSERT_EQ(EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &exponent), 1);
    EXPECT_EQ(BN_get_word(exponent), 65537u);
    BN_free(exponent);

    {
        AutoBIO out = NewFileWriteBIO(FileLocation((dir / "public.pem").c_str()));
        PEMWritePublicKey(out, key);
        AutoBIO secret = NewFileWriteBIO(FileLocation((dir / "private.pem").c_str()));
        WritePrivateKey(secret, key, EVP_aes_256_cbc(), ConstData("pass phrase"));
    }
    testsupport::ProcessResult text =
        testsupport::RunCommand("openssl pkey -pubin -text -noout -in " + ShellQuote(dir / "public.pem"));
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_NE(text.output.find("Exponent: 65537 (0x10001)"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("1024 bit"), std::string::npos) << text.output;
    EXPECT_EQ(testsupport::RunCommand("openssl pkey -noout -passin pass:'pass phrase' -in " +
                                      ShellQuote(dir / "private.pem") + " 2>/dev/null")
                  .exitCode,
              0);
    EXPECT_NE(testsupport::RunCommand("openssl pkey -noout -passin pass:wrong -in " +
                                      ShellQuote(dir / "private.pem") + " 2>/dev/null")
                  .exitCode,
              0);

    AutoBIO publicIn = NewFileReadBIO(FileLocation((dir / "public.pem").c_str()));
    EXPECT_EQ(EVP_PKEY_eq(PEMReadPublicKey(publicIn), key), 1);
    AutoBIO privateIn = NewFileReadBIO(FileLocation((dir / "private.pem").c_str()));
    EXPECT_EQ(EVP_PKEY_eq(ReadPrivateKey(privateIn, ConstData("pass phrase")), key), 1);
    AutoBIO wrongIn = NewFileReadBIO(FileLocation((dir / "private.pem").c_str()));
    EXPECT_THROW(ReadPrivateKey(wrongIn, ConstData("wrong")), ReadPrivateKeyFailed);
    ERR_clear_error();
    AutoBIO garbage = NewBIO(ConstData("no key here"));
    EXPECT_THROW(PEMReadPublicKey(garbage), PEMReadPublicKeyFailed);
    ERR_clear_error();

    AutoEVP_PKEY copy = DuplicatePrivateKey(key);
    EXPECT_NE(copy.Get(), key.Get());
    EXPECT_EQ(EVP_PKEY_eq(copy, key), 1);
    EXPECT_TRUE(DuplicatePrivateKey(nullptr).IsEmpty());
    EXPECT_NE(CreateEmptyPublicKey().Get(), nullptr);
}

TEST(AutoEVP_PKEY, CertificateKeysAndKeyIdentifiers) {
    testsupport::TempDir dir;
    cryptotest::MakeCertificate(dir, "a");
    auto certificate = cryptotest::LoadCertificate(dir / "a.pem");
    AutoEVP_PKEY key = cryptotest::LoadKey(dir / "a.key");
    EXPECT_EQ(EVP_PKEY_eq(GetPublicKey(certificate.get()), key), 1);
    EXPECT_TRUE(GetPublicKey(nullptr).IsEmpty());

    AutoAuthorityKeyID id = MakeAuthorityKeyID(certificate.get());
    ASSERT_NE(id.Get()->keyid, nullptr);
    EXPECT_EQ(ASN1_OCTET_STRING_cmp(id.Get()->keyid, X509_get0_subject_key_id(certificate.get())), 0);
    EXPECT_EQ(id.Get()->issuer, nullptr);
    EXPECT_EQ(id.Get()->serial, nullptr);
    EXPECT_THROW(MakeAuthorityKeyID(nullptr), MakeAuthorityKeyID_Failed);
    X509* bare = X509_new();
    EXPECT_THROW(MakeAuthorityKeyID(bare), MakeAuthorityKeyID_Failed);
    X509_free(bare);
    EXPECT_NE(NewAuthorityKeyID().Get(), nullptr);
    ERR_clear_error();
}

TEST(MakeDiagnosticMessage, TextOfTheHandledException) {
    try {
        throw std::runtime_error("disk on fire");
    } catch (...) {
        EXPECT_EQ(MakeDiagnosticMessage(), "disk on fire");
    }
    try {
        throw NewBIOFailed();
    } catch (...) {
        EXPECT_EQ(MakeDiagnosticMessage(), "NewBIOFailed");
    }
    try {
        throw 7;
    } catch (...) {
        EXPECT_EQ(MakeDiagnosticMessage(), "No diagnostic message available");
    }
    EXPECT_EQ(MakeDiagnosticMessage(), "No diagnostic message available");
}

}  // namespace
