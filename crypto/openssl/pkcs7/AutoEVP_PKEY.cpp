/*
 * Wraps OpenSSL's key calls so that each new key goes straight into an AutoEVP_PKEY and a failed
 * call becomes the wrapper's own exception. GetPublicKey differs: its failure is an empty owner,
 * which callers have to test for. The BIOs and keys passed in stay the caller's.
 */
#include "crypto/openssl/pkcs7/AutoEVP_PKEY.h"

#include <climits>
#include <cstring>

#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "crypto/openssl/OpenSSLError.h"

namespace {

// Copies the pass phrase, without a terminating NUL, into OpenSSL's buffer;
// 0 (no pass phrase) when it does not fit.
int PassPhraseCallback(char* buffer, int size, int, void* argument) {
    const ConstData& passPhrase = *static_cast<const ConstData*>(argument);
    // The sign is tested before the cast, which would turn a negative size into a huge one. With
    // no NUL to store, a pass phrase of exactly size bytes still fits.
    if (size < 0 || passPhrase.Length() > static_cast<uint32_t>(size)) return 0;
    if (!passPhrase.IsEmpty()) std::memcpy(buffer, passPhrase.Start(), passPhrase.Length());
    return static_cast<int>(passPhrase.Length());
}

}  // namespace

AutoEVP_PKEY CreateEmptyPublicKey() {
    EVP_PKEY* key = EVP_PKEY_new();
    if (!key) throw CreateEmptyPublicKeyFailed();
    return AutoEVP_PKEY(key);
}

AutoEVP_PKEY GetPublicKey(X509* certificate) {
    if (!certificate) return AutoEVP_PKEY();
    // X509_get_pubkey adds a reference, which the owner's EVP_PKEY_free gives back, so the key can
    // outlive the certificate.
    return AutoEVP_PKEY(X509_get_pubkey(certificate));
}

AutoEVP_PKEY ReadPrivateKey(BIO* bio, ConstData passPhrase) {
    // OpenSSL calls back when the PEM is encrypted; without a callback of ours its default one
    // would ask at the terminal. The callback gets the address of this parameter, which lives
    // until the call returns.
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, &PassPhraseCallback, &passPhrase);
    if (!key) throw ReadPrivateKeyFailed();
    return AutoEVP_PKEY(key);
}

void WritePrivateKey(BIO* bio, EVP_PKEY* key, const EVP_CIPHER* cipher, ConstData passPhrase) {
    // OpenSSL takes the length as an int, and a larger one would turn negative in the cast below.
    if (passPhrase.Length() > static_cast<uint32_t>(INT_MAX)) throw WritePrivateKeyFailed();
    int written = PEM_write_bio_PKCS8PrivateKey(bio, key, cipher, passPhrase.Chars(),
                                                static_cast<int>(passPhrase.Length()), nullptr, nullptr);
    if (written != 1) throw WritePrivateKeyFailed();
}

// RSA_generate_key and EVP_PKEY_assign are gone from the current API: the
// key is generated as an EVP_PKEY directly, whose default public exponent is
// 65537 (RSA_F4).
AutoEVP_PKEY CreatePrivateKey(unsigned long bits) {
    EVP_PKEY* key = EVP_RSA_gen(static_cast<unsigned int>(bits));
    if (!key) throw CreatePrivateKeyFailed();
    return AutoEVP_PKEY(key);
}

AutoEVP_PKEY PEMReadPublicKey(BIO* bio) {
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    if (!key) throw PEMReadPublicKeyFailed();
    return AutoEVP_PKEY(key);
}

void PEMWritePublicKey(BIO* bio, EVP_PKEY* key) {
    if (PEM_write_bio_PUBKEY(bio, key) == 0) throw PEMWritePublicKeyFailed();
}

AutoEVP_PKEY DuplicatePrivateKey(EVP_PKEY* key) {
    if (!key) return AutoEVP_PKEY();
    unsigned char* der = nullptr;
    // With der null, i2d_PrivateKey allocates the buffer itself, and it is ours to free.
    int length = i2d_PrivateKey(key, &der);
    if (length <= 0) throw DuplicatePrivateKey_Failed();
    // d2i_AutoPrivateKey moves the pointer it is given past the bytes it read, so it gets a second
    // one and der still points to the start for the wipe.
    const unsigned char* cursor = der;
    EVP_PKEY* copy = d2i_AutoPrivateKey(nullptr, &cursor, length);
    OPENSSL_clear_free(der, static_cast<size_t>(length));  // a private key: wipe the copy
    // Tested after the wipe, so the DER bytes are cleared even when decoding fails.
    if (!copy) throw DuplicatePrivateKey_Failed();
    return AutoEVP_PKEY(copy);
}
