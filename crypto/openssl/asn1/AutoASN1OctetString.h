// AutoASN1OctetString: the owner of one ASN.1 OCTET STRING, its makers, and
// the view of any ASN.1 string's bytes. Used by one thread at a time.
#pragma once

#include <openssl/asn1.h>

#include "crypto/openssl/OpenSSLOwner.h"
#include "foundation/bytes/ConstData.h"

class AutoASN1OctetString : public OpenSSLOwner<ASN1_OCTET_STRING, &ASN1_OCTET_STRING_free> {
public:
    using OpenSSLOwner::OpenSSLOwner;
    static void DisposeASN1OctetString(ASN1_OCTET_STRING* string) { Dispose(string); }
};

// An empty string. Throws NewASN1OctetStringFailed.
AutoASN1OctetString NewASN1OctetString();
// A string holding a copy of the bytes. Throws NewASN1OctetStringFailed or
// ASN1OctetStringSetFailed (the new string freed).
AutoASN1OctetString NewASN1OctetString(ConstData bytes);
// Throws DuplicateASN1OctetStringFailed.
AutoASN1OctetString DuplicateASN1OctetString(const ASN1_OCTET_STRING* string);
// Sets the string to a copy of the bytes. Throws ASN1OctetStringSetFailed.
void SetOctetString(ASN1_OCTET_STRING* string, ConstData bytes);
// The string's own bytes, not copied: valid while the string lives and is
// unchanged. The string must not be null. Never throws.
ConstData AsConstData(const ASN1_STRING* string);
