// AutoX509_CRL: the owner of one certificate revocation list, with the
// wrappers that build, inspect, sign, write and read lists, and two
// decisions of the agent's own: which certificate issued a list
// (FindIssuingCertificate) and whether a newly received list replaces a
// held one (ShouldReplace). Each wrapper throws its own failure class
// (OpenSSLError.h). Certificates are borrowed. Used by one thread at a time
// (the revocation store calls these under its lock).
#pragma once

#include <openssl/x509.h>

#include "crypto/openssl/certificates/AutoAuthorityKeyID.h"
#include "crypto/openssl/OpenSSLOwner.h"
#include "foundation/bytes/ConstData.h"

class AutoX509_CRL : public OpenSSLOwner<X509_CRL, &X509_CRL_free> {
public:
    using OpenSSLOwner::OpenSSLOwner;
    static void DisposeX509_CRL(X509_CRL* crl) { Dispose(crl); }
};

class AutoX509_REVOKED : public OpenSSLOwner<X509_REVOKED, &X509_REVOKED_free> {
public:
    using OpenSSLOwner::OpenSSLOwner;
    static void DisposeX509_REVOKED(X509_REVOKED* entry) { Dispose(entry); }
};

// The bytes given to ReadX509_CRL are no DER CRL. Caught by type; no text.
class ReadX509_CRLFailed {};

// Throws CreateX509_CRL_Failed.
AutoX509_CRL CreateX509_CRL();
// A deep copy. Throws DuplicateX509_CRL_Failed, also for null.
AutoX509_CRL DuplicateX509_CRL(X509_CRL* crl);
// Throws SetCRLIssuerName_Failed.
void SetIssuerName(X509_CRL* crl, X509_NAME* name);
// Throws SetCRLLastUpdate_Failed.
void SetLastUpdate(X509_CRL* crl, ASN1_TIME* time);
// The decoded authority key identifier; empty for a null list, none, more
// than one, or one that does not decode. Never throws.
AutoAuthorityKeyID KeyIDExtension(X509_CRL* crl);
// Appends a copy. Throws AddCRLExtension_Failed.
void AddExtension(X509_CRL* crl, X509_EXTENSION* extension);
// Removes the extensions of the NID, the others keep their order. Throws
// DeleteCRLExtensionsByNID_Failed (nothing changed) for a NID without an
// object.
void DeleteExtensionsByNID(X509_CRL* crl, int nid);
// Moves the entry into the list and empties the owner; on failure the owner
// keeps it. Throws AddX509_REVOKED_Failed.
void AddX509_REVOKED(X509_CRL* crl, AutoX509_REVOKED& entry);
// Throws SortCRL_Failed.
void Sort(X509_CRL* crl);
// Throws SignCRL_Failed.
void Sign(X509_CRL* crl, EVP_PKEY* key, const EVP_MD* digest);
// False for a null key.
bool IsSignedBy(X509_CRL* crl, EVP_PKEY* key);
// The first certificate of the stack whose subject is the list's issuer,
// whose subject key identifier (when it has one) is the list's authority
// key identifier (when that names one), and whose key verifies the list;
// null when none. Borrowed; never throws.
X509* FindIssuingCertificate(X509_CRL* crl, STACK_OF(X509) * certificates);
// True when the held list's lastUpdate is earlier than the candidate's; a
// candidate whose lastUpdate cannot be read never replaces, a held one whose
// lastUpdate cannot be read is always replaced. Never throws.
bool ShouldReplace(X509_CRL* candidate, X509_CRL* held);

// The exact length of the DER encoding (0 when it cannot be encoded).
unsigned long X509_CRLWrittenSizeBound(X509_CRL* crl);
// The DER at the cursor, which moves past it; a buffer shorter than the
// bound ends the program.
void WriteX509_CRL(Buffer& buffer, X509_CRL* crl);
// Decodes the DER list at the start of the span into the given object; the
// cursor does not move. The bytes are checked first, so after a failure the
// object is as it was. Throws ReadX509_CRLFailed.
void ReadX509_CRL(ConstBuffer& buffer, X509_CRL* crl);
