// AutoAuthorityKeyID: the owner of one authority key identifier
// (AUTHORITY_KEYID), as CRLs carry them, and its two makers. Used by one
// thread at a time.
#pragma once

#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "crypto/openssl/OpenSSLOwner.h"

class AutoAuthorityKeyID : public OpenSSLOwner<AUTHORITY_KEYID, &AUTHORITY_KEYID_free> {
public:
    using OpenSSLOwner::OpenSSLOwner;
    static void DisposeAuthorityKeyID(AUTHORITY_KEYID* id) { Dispose(id); }
};

// An empty identifier. Throws NewAuthorityKeyID_Failed.
AutoAuthorityKeyID NewAuthorityKeyID();
// The identifier that names the certificate as issuer: a copy of its subject
// key identifier, issuer and serial number absent. Throws
// MakeAuthorityKeyID_Failed for a null certificate, one without a subject
// key identifier, or a failed copy.
AutoAuthorityKeyID MakeAuthorityKeyID(X509* certificate);
