// AutoX509Extension: the owner of one certificate or CRL extension, and its
// makers. Each maker throws its own failure class (OpenSSLError.h). Used by
// one thread at a time; RegisterX509ExtensionType changes OpenSSL's
// process-wide table and is called once per extension type.
#pragma once

#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "crypto/openssl/OpenSSLOwner.h"

class AutoX509Extension : public OpenSSLOwner<X509_EXTENSION, &X509_EXTENSION_free> {
public:
    using OpenSSLOwner::OpenSSLOwner;
    static void DisposeX509Extension(X509_EXTENSION* extension) { Dispose(extension); }
};

// Throws DuplicateX509Extension_Failed.
AutoX509Extension DuplicateX509Extension(X509_EXTENSION* extension);
// The value encoded with the method registered for the NID. Throws
// MakeX509Extension_Failed (no method for the NID, say).
AutoX509Extension MakeX509Extension(int nid, bool critical, void* value);
// A non-critical authority key identifier extension.
AutoX509Extension MakeX509Extension(AUTHORITY_KEYID* keyID);
// A critical key usage whose BIT STRING has bit n set for each bit n
// (1 << n) of usage; bit 0 is digitalSignature, bit 5 keyCertSign. Throws
// MakeX509Extension_Failed and the failures of the bit-string owner.
AutoX509Extension MakeKeyUsageExtension(unsigned long usage);
// Adds the method to OpenSSL's table and returns the NID it declares.
// Throws RegisterX509ExtensionType_Failed.
int RegisterX509ExtensionType(X509V3_EXT_METHOD* method);
