// AutoX509Attribute: the owner of one X.509 attribute (as PKCS#7 signer
// infos carry them) and its makers. An attribute is a SEQUENCE of the type's
// object identifier and a SET of exactly one value. A maker that takes a
// value owner takes the value over only when the attribute was made; on a
// failure the argument keeps and frees it. Used by one thread at a time.
#pragma once

#include <openssl/x509.h>

#include "crypto/openssl/asn1/AutoASN1OctetString.h"
#include "crypto/openssl/asn1/AutoASN1UTCTime.h"
#include "crypto/openssl/digests/OpenSSLHashValue.h"
#include "crypto/openssl/OpenSSLOwner.h"
#include "foundation/bytes/ConstData.h"

class AutoX509Attribute : public OpenSSLOwner<X509_ATTRIBUTE, &X509_ATTRIBUTE_free> {
public:
    using OpenSSLOwner::OpenSSLOwner;
    static void DisposeX509Attribute(X509_ATTRIBUTE* attribute) { Dispose(attribute); }
};

// All throw NewX509AttributeFailed unless said otherwise.
// An attribute without type or value.
AutoX509Attribute NewX509Attribute();
// One value of the ASN.1 type (V_ASN1_...), taken over on success only.
AutoX509Attribute NewX509Attribute(int nid, int asn1Type, void* value);
// One BOOLEAN, encoded 0xFF for true and 0x00 for false.
AutoX509Attribute NewBooleanX509Attribute(int nid, bool value);
// One time, as the UTCTime or GeneralizedTime it holds.
AutoX509Attribute NewX509Attribute(int nid, AutoASN1UTCTime time);
// One OCTET STRING.
AutoX509Attribute NewX509Attribute(int nid, AutoASN1OctetString octets);
// One OCTET STRING holding a copy of the bytes (perhaps none). Also throws
// NewASN1OctetStringFailed and ASN1OctetStringSetFailed.
AutoX509Attribute NewOctetStringX509Attribute(int nid, ConstData bytes);
// PKCS#9 content type: the OBJECT IDENTIFIER of the NID.
AutoX509Attribute ContentTypeAttribute(int nid);
// PKCS#9 signing time.
AutoX509Attribute SigningTimeAttribute(AutoASN1UTCTime time);
// PKCS#9 message digest: the value's bytes as OCTET STRING. Throws as
// NewOctetStringX509Attribute.
AutoX509Attribute MessageDigestAttribute(const OpenSSLHashValue& digest);
// Throws DuplicateX509AttributeFailed.
AutoX509Attribute DuplicateX509Attribute(const X509_ATTRIBUTE* attribute);
