/*
 * Makes the role values of a custom site, writes a role into a certificate as an extension and
 * finds it there again. Writing and reading rest on the same pair, the extension NID and the raw
 * context bytes. The functions that make a role or an extension register the extension types
 * first; GrantsRole relies on the role it is given already carrying a registered NID.
 */
#include "crypto/trust/roles/ZIVRole.h"

#include <openssl/x509v3.h>

#include "crypto/openssl/asn1/AutoASN1OctetString.h"
#include "crypto/openssl/certificates/AutoX509.h"
#include "crypto/trust/roles/OwnExtensions.h"
#include "crypto/trust/roles/OwnObjectIdentifiers.h"

ZIVRole CustomSiteOwnerRole(ConstData site) {
    RegisterOwnExtensionTypes();
    return {ZIVRoleCustomSiteOwnerNID(), site};
}

ZIVRole CustomSiteUserRole(ConstData site) {
    RegisterOwnExtensionTypes();
    return {ZIVRoleCustomSiteUserNID(), site};
}

AutoX509Extension MakeRoleExtension(ZIVRole role) {
    RegisterOwnExtensionTypes();
    AutoASN1OctetString value = NewASN1OctetString(role.context);
    return MakeX509Extension(role.extensionNID, false, value.Get());
}

void AddRoleExtension(X509* certificate, ZIVRole role) {
    AutoX509Extension extension = MakeRoleExtension(role);
    AddExtension(certificate, extension);
}

bool GrantsRole(X509* certificate, ZIVRole role) {
    if (!certificate) return false;
    // The search resumes after the position passed in, so -1 includes the first extension, and
    // several contexts under one NID are compared in turn.
    for (int position = X509_get_ext_by_NID(certificate, role.extensionNID, -1); position >= 0;
         position = X509_get_ext_by_NID(certificate, role.extensionNID, position)) {
        // Decoded through the registered method, so only an OCTET STRING
        // value comes back; anything else gives null and is passed over.
        auto* value = static_cast<ASN1_OCTET_STRING*>(X509V3_EXT_d2i(X509_get_ext(certificate, position)));
        if (!value) continue;
        const bool equal = AsConstData(value) == role.context;
        // The decoded value belongs to this function, so it is freed before the early return.
        ASN1_OCTET_STRING_free(value);
        if (equal) return true;
    }
    return false;
}
