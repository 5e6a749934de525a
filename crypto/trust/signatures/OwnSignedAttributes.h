// Our own signed attributes of a PKCS#7 signer: the site a signature is meant
// for (one OCTET STRING) and whether the signer may sign actions (one
// BOOLEAN). An attribute of another ASN.1 type counts as absent. The check
// functions register the copiers of their refusals on first call, so that
// signature sets can record them. Any thread, once the identifiers are
// registered (OwnObjectIdentifiers.h).
#pragma once

#include <openssl/pkcs7.h>

#include "crypto/openssl/pkcs7/AutoX509Attribute.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"

ZIV_EXCEPTION_CLASS(GetZIVIntendedSiteFailed, DebuggableException);
ZIV_EXCEPTION_CLASS(IntendedSiteNotPresent, DebuggableException);
ZIV_EXCEPTION_CLASS(IntendedSiteDoesNotMatch, DebuggableException);
ZIV_EXCEPTION_CLASS(GetZIVActionAuthorizationFailed, DebuggableException);
ZIV_EXCEPTION_CLASS(ActionAuthorizationDenied, DebuggableException);

// Throws as NewOctetStringX509Attribute.
AutoX509Attribute MakeIntendedSiteAttribute(ConstData site);
// Passes when the attribute holds exactly the site's bytes (letter case
// counts), or is absent and not required. Throws GetZIVIntendedSiteFailed
// (null signer), IntendedSiteNotPresent, IntendedSiteDoesNotMatch.
void CheckZIVIntendedSite(PKCS7_SIGNER_INFO* signer, ConstData site, bool required);

// Throws NewX509AttributeFailed.
AutoX509Attribute MakeZIVActionAuthorizationAttribute(bool authorized);
// The attribute's value, or the default when it is absent. Throws
// GetZIVActionAuthorizationFailed for a null signer.
bool GetZIVActionAuthorization(PKCS7_SIGNER_INFO* signer, bool defaultValue);
// Throws ActionAuthorizationDenied unless GetZIVActionAuthorization(signer,
// !required): without the attribute only a required check refuses; FALSE is
// refused always.
void CheckZIVActionAuthorization(PKCS7_SIGNER_INFO* signer, bool required);
