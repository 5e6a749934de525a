// AutoEVP_PKEY: the owner of one OpenSSL key (EVP_PKEY), and the wrappers
// that make, read, write and copy keys. Each wrapper throws its own failure
// class (OpenSSLError.h). An owner is used by one thread at a time.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "crypto/openssl/OpenSSLOwner.h"
#include "foundation/bytes/ConstData.h"

class AutoEVP_PKEY : public OpenSSLOwner<EVP_PKEY, &EVP_PKEY_free> {
public:
    using OpenSSLOwner::OpenSSLOwner;
    static void DisposeEVP_PKEY(EVP_PKEY* key) { Dispose(key); }
};

// An empty key. Throws CreateEmptyPublicKeyFailed.
AutoEVP_PKEY CreateEmptyPublicKey();
// The certificate's public key, with a reference of its own; an empty owner
// for a null certificate or one without a usable key. Never throws.
AutoEVP_PKEY GetPublicKey(X509* certificate);
// The PEM private key read from the BIO, decrypted with the pass phrase when
// it is encrypted. Throws ReadPrivateKeyFailed (wrong pass phrase included).
AutoEVP_PKEY ReadPrivateKey(BIO* bio, ConstData passPhrase);
// The key as PEM PKCS#8, encrypted with the cipher and pass phrase (a null
// cipher writes it in clear). Throws WritePrivateKeyFailed.
void WritePrivateKey(BIO* bio, EVP_PKEY* key, const EVP_CIPHER* cipher, ConstData passPhrase);
// A new RSA key of the size, public exponent 65537. Throws
// CreatePrivateKeyFailed.
AutoEVP_PKEY CreatePrivateKey(unsigned long bits);
// Throws PEMReadPublicKeyFailed.
AutoEVP_PKEY PEMReadPublicKey(BIO* bio);
// Throws PEMWritePublicKeyFailed.
void PEMWritePublicKey(BIO* bio, EVP_PKEY* key);
// A copy of the private key made through its DER form; an empty owner for
// null. Throws DuplicatePrivateKey_Failed.
AutoEVP_PKEY DuplicatePrivateKey(EVP_PKEY* key);
