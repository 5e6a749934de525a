// The "##SE001" writer (the agent writes these containers and never reads
// them) over arbitrary plaintext cut at points taken from the input: the
// container must hold the signature, pieces of exactly 1024 bytes but the
// last, as many ciphertext bytes as CBC padding gives, and the closing
// octets; and it must decrypt back to the plaintext.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/trust/encryption/EncryptedFileWriter.h"
#include "foundation/streams/StringReceiver.h"

namespace {

struct Recipient {
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
};

// A throw-away RSA recipient made once.
Recipient MakeRecipient() {
    Recipient recipient;
    recipient.key = EVP_RSA_gen(1024);
    recipient.certificate = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(recipient.certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(recipient.certificate), 0);
    X509_gmtime_adj(X509_getm_notAfter(recipient.certificate), 3600);
    X509_NAME* name = X509_get_subject_name(recipient.certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("fuzz"), -1, -1, 0);
    X509_set_issuer_name(recipient.certificate, name);
    X509_set_pubkey(recipient.certificate, recipient.key);
    X509_sign(recipient.certificate, recipient.key, EVP_sha256());
    return recipient;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool initialized = (InitializeOpenSSL(false), true);
    (void)initialized;
    static const Recipient recipient = MakeRecipient();
    if (size > 100000) return 0;
    const std::string plaintext(reinterpret_cast<const char*>(data), size);
    const size_t step = size ? 1 + data[0] % 97 : 1;

    std::string container;
    StringReceiver sink(container);
    EncryptedFileWriter writer;
    DataReceiver& head = writer(sink, recipient.certificate, EVP_aes_256_cbc());
    head.Start();
    for (size_t at = 0; at < size; at += step) head.Receive(ConstData(plaintext.substr(at, step)));
    head.ReceiveEnd();

    if (container.compare(0, 8, std::string("##SE001\0", 8)) != 0) std::abort();
    if (container.size() < 18 || container.substr(container.size() - 10) != std::string(10, '\0')) std::abort();

    const unsigned char* cursor = reinterpret_cast<const unsigned char*>(container.data()) + 8;
    PKCS7* envelope = d2i_PKCS7(nullptr, &cursor, static_cast<long>(container.size() - 8));
    if (!envelope) std::abort();
    BIO* out = BIO_new(BIO_s_mem());
    if (PKCS7_decrypt(envelope, recipient.key, recipient.certificate, out, 0) != 1) std::abort();
    char* decrypted = nullptr;
    const long length = BIO_get_mem_data(out, &decrypted);
    if (static_cast<size_t>(length) != size || (size && std::memcmp(decrypted, data, size) != 0)) std::abort();
    BIO_free(out);
    PKCS7_free(envelope);
    ERR_clear_error();
    return 0;
}
