// AutoX509_CRL_INFO: the owner of the signed body of a CRL, and the tests and
// changes made on a CRL's body. OpenSSL 3 keeps X509_CRL_INFO opaque (no
// field of a body held alone can be read), so the body operations take the
// CRL whose body they read or change, through the CRL's own accessors; the
// body's KeyIDExtension and AddExtension are therefore the CRL's own
// (AutoX509_CRL.h). Used by one thread at a time.
#pragma once

#include <openssl/x509.h>

#include "crypto/openssl/certificates/AutoAuthorityKeyID.h"
#include "crypto/openssl/certificates/AutoX509_CRL.h"
#include "crypto/openssl/OpenSSLOwner.h"

class AutoX509_CRL_INFO : public OpenSSLOwner<X509_CRL_INFO, &X509_CRL_INFO_free> {
public:
    using OpenSSLOwner::OpenSSLOwner;
    static void DisposeX509_CRL_INFO(X509_CRL_INFO* body) { Dispose(body); }
};

// True when the first revoked entry of the serial number revokes it: false
// when none is listed, and -- since their critical extensions are not
// processed -- when the body or that entry carries any critical extension.
// Never throws.
bool RevokesSerialNumber(X509_CRL* crl, const ASN1_INTEGER* serial);
