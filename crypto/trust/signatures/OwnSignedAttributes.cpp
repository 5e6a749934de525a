/*
 * Makes and reads two signed attributes of a signer, the intended site and the permission to sign
 * actions. The readers look an attribute up by its NID and test its ASN.1 type before touching the
 * value union; when that test fails, the caller's required flag or default decides.
 */
#include "crypto/trust/signatures/OwnSignedAttributes.h"

#include <cstring>

#include "crypto/trust/roles/OwnObjectIdentifiers.h"
#include "foundation/errors/CaughtException.h"

AutoX509Attribute MakeIntendedSiteAttribute(ConstData site) {
    return NewOctetStringX509Attribute(ZIVIntendedSiteNID(), site);
}

void CheckZIVIntendedSite(PKCS7_SIGNER_INFO* signer, ConstData site, bool required) {
    RegisterExceptionCopier<IntendedSiteNotPresent>();
    RegisterExceptionCopier<IntendedSiteDoesNotMatch>();
    if (!signer) throw GetZIVIntendedSiteFailed();
    const ASN1_TYPE* value = PKCS7_get_signed_attribute(signer, ZIVIntendedSiteNID());
    if (!value || value->type != V_ASN1_OCTET_STRING || !value->value.octet_string) {
        if (required) throw IntendedSiteNotPresent();
        return;
    }
    const ASN1_OCTET_STRING* octets = value->value.octet_string;
    const int length = ASN1_STRING_length(octets);
    // The lengths are compared first, so memcmp reads no further than both values reach. Two empty
    // values match without a call to it.
    if (static_cast<uint32_t>(length) != site.Length() ||
        (length > 0 && std::memcmp(ASN1_STRING_get0_data(octets), site.Start(), site.Length()) != 0)) {
        throw IntendedSiteDoesNotMatch();
    }
}

AutoX509Attribute MakeZIVActionAuthorizationAttribute(bool authorized) {
    return NewBooleanX509Attribute(ZIVActionAuthorizationNID(), authorized);
}

bool GetZIVActionAuthorization(PKCS7_SIGNER_INFO* signer, bool defaultValue) {
    if (!signer) throw GetZIVActionAuthorizationFailed();
    const ASN1_TYPE* value = PKCS7_get_signed_attribute(signer, ZIVActionAuthorizationNID());
    if (!value || value->type != V_ASN1_BOOLEAN) return defaultValue;
    // OpenSSL holds a decoded BOOLEAN as an int, 0 for FALSE and 255 for TRUE, and uses -1 for an
    // unset one. Testing for above zero makes -1 count as not authorized.
    return value->value.boolean > 0;
}

void CheckZIVActionAuthorization(PKCS7_SIGNER_INFO* signer, bool required) {
    RegisterExceptionCopier<ActionAuthorizationDenied>();
    if (!GetZIVActionAuthorization(signer, !required)) throw ActionAuthorizationDenied();
}
