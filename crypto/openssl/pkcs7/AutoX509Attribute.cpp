#include "crypto/openssl/pkcs7/AutoX509Attribute.h"

#include <openssl/objects.h>

#include "crypto/openssl/OpenSSLError.h"
#include "foundation/containers/ScopeExit.h"

AutoX509Attribute NewX509Attribute() {
    X509_ATTRIBUTE* attribute = X509_ATTRIBUTE_new();
    if (!attribute) throw NewX509AttributeFailed();
    return AutoX509Attribute(attribute);
}

AutoX509Attribute NewX509Attribute(int nid, int asn1Type, void* value) {
    X509_ATTRIBUTE* attribute = X509_ATTRIBUTE_create(nid, asn1Type, value);
    if (!attribute) throw NewX509AttributeFailed();
    return AutoX509Attribute(attribute);
}

// OpenSSL stores a BOOLEAN's value in the pointer itself: non-null is true.
AutoX509Attribute NewBooleanX509Attribute(int nid, bool value) {
    static char cTrue;
    return NewX509Attribute(nid, V_ASN1_BOOLEAN, value ? &cTrue : nullptr);
}

// The value is tagged with the time's own type: a GeneralizedTime tagged as
// UTCTime would not decode.
AutoX509Attribute NewX509Attribute(int nid, AutoASN1UTCTime time) {
    AutoX509Attribute attribute = NewX509Attribute(nid, ASN1_STRING_type(time), time.Get());
    time.Release();
    return attribute;
}

AutoX509Attribute NewX509Attribute(int nid, AutoASN1OctetString octets) {
    AutoX509Attribute attribute = NewX509Attribute(nid, V_ASN1_OCTET_STRING, octets.Get());
    octets.Release();
    return attribute;
}

AutoX509Attribute NewOctetStringX509Attribute(int nid, ConstData bytes) {
    return NewX509Attribute(nid, NewASN1OctetString(bytes));
}

AutoX509Attribute ContentTypeAttribute(int nid) {
    // A copy (built-in objects are returned as they are), so that freeing
    // the attribute never frees an object of OpenSSL's table.
    ASN1_OBJECT* type = OBJ_dup(OBJ_nid2obj(nid));
    if (!type) throw NewX509AttributeFailed();
    ScopeExit freeType([&] { ASN1_OBJECT_free(type); });
    AutoX509Attribute attribute = NewX509Attribute(NID_pkcs9_contentType, V_ASN1_OBJECT, type);
    freeType.Release();  // the attribute owns the copy now
    return attribute;
}

AutoX509Attribute SigningTimeAttribute(AutoASN1UTCTime time) {
    return NewX509Attribute(NID_pkcs9_signingTime, std::move(time));
}

AutoX509Attribute MessageDigestAttribute(const OpenSSLHashValue& digest) {
    return NewOctetStringX509Attribute(NID_pkcs9_messageDigest, digest.Bytes());
}

AutoX509Attribute DuplicateX509Attribute(const X509_ATTRIBUTE* attribute) {
    X509_ATTRIBUTE* copy = X509_ATTRIBUTE_dup(attribute);
    if (!copy) throw DuplicateX509AttributeFailed();
    return AutoX509Attribute(copy);
}
