// Our own CRL and certificate extensions: indirect revocation lists (CRLs in
// the name of other issuers carried inside a CRL), the certificates that
// support a CRL, and the custom-site roles. Their extension types are
// registered with OpenSSL on first use, so OpenSSL encodes and decodes the
// values. The makers encode non-critical extensions. Used by one thread at a
// time per CRL; the first use must not race (OwnObjectIdentifiers.h).
#pragma once

#include <openssl/x509.h>

#include "crypto/openssl/certificates/AutoX509Extension.h"
#include "crypto/openssl/certificates/AutoX509Stack.h"
#include "crypto/openssl/certificates/AutoX509_CRL_INFO.h"
#include "foundation/errors/DebuggableException.h"

ZIV_EXCEPTION_CLASS(GetZIVIndirectRevocationFailed, DebuggableException);
ZIV_EXCEPTION_CLASS(GetCRLSupportingCertificatesFailed, DebuggableException);

// Registers the four extension types once. Throws
// RegisterX509ExtensionType_Failed (and then tries again on the next call).
void RegisterOwnExtensionTypes();

// Indirect revocation lists: the value is a TBSCertList.
// Throws MakeX509Extension_Failed.
AutoX509Extension MakeZIVIndirectRevocationExtension(X509_CRL_INFO* list);
// Appends one such extension. Throws as the maker and AddCRLExtension_Failed.
void AddZIVIndirectRevocationExtension(X509_CRL* crl, X509_CRL_INFO* list);
// Removes every one. Throws DeleteCRLExtensionsByNID_Failed.
void DeleteZIVIndirectRevocationExtensions(X509_CRL* crl);
// The decoded list of the next such extension after the position (-1 for the
// first), and the position set to that extension; null when there is none
// more or its value does not decode (which ends the iteration). Throw
// GetZIVIndirectRevocationFailed for a null CRL.
AutoX509_CRL_INFO GetFirstZIVIndirectRevocation(X509_CRL* crl, int& position);
AutoX509_CRL_INFO GetNextZIVIndirectRevocation(X509_CRL* crl, int& position);

// Supporting certificates: the value is a [1] IMPLICIT SET OF Certificate.
AutoX509Extension MakeSupportingCertificatesExtension(STACK_OF(X509) * certificates);
void AddSupportingCertificatesExtension(X509_CRL* crl, STACK_OF(X509) * certificates);
void DeleteSupportingCertificates(X509_CRL* crl);
// The certificates of the first such extension; null when the CRL has none
// or it does not decode. Throws GetCRLSupportingCertificatesFailed for a
// null CRL.
AutoX509Stack GetSupportingCertificates(X509_CRL* crl);
