// ZIVRole: a role a certificate can grant, as the NID of the role's
// extension type (custom-site owner or custom-site user) and the context it
// applies to (the custom site's name, not owned). Role certificates carry
// each role they grant as a non-critical extension whose value is the DER
// OCTET STRING of the context. Any thread once the identifiers are
// registered (OwnObjectIdentifiers.h); the first role made registers them.
#pragma once

#include <openssl/x509.h>

#include "crypto/openssl/certificates/AutoX509Extension.h"
#include "foundation/bytes/ConstData.h"

struct ZIVRole {
    int extensionNID;
    ConstData context;
};

// The roles for a site; the first call registers the role extension types.
// Throw AddObjectToOpenSSLTablesFailed and RegisterX509ExtensionType_Failed.
ZIVRole CustomSiteOwnerRole(ConstData site);
ZIVRole CustomSiteUserRole(ConstData site);

// For tools that issue role certificates; the agent only reads them.
// Throws the OCTET STRING owner's failures and MakeX509Extension_Failed.
AutoX509Extension MakeRoleExtension(ZIVRole role);
// Appends MakeRoleExtension(role). Also throws AddCertificateExtension_Failed.
void AddRoleExtension(X509* certificate, ZIVRole role);

// True when one of the certificate's extensions of the role's NID decodes to
// an OCTET STRING with exactly the context's bytes (letter case counts).
// Extensions that do not decode are passed over; a null certificate grants
// nothing. Never throws.
bool GrantsRole(X509* certificate, ZIVRole role);
