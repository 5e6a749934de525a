// AutoASN1Integer: the owner of one ASN.1 INTEGER and its conversions from
// and to long. Used by one thread at a time.
#pragma once

#include <openssl/asn1.h>

#include "crypto/openssl/OpenSSLOwner.h"

class AutoASN1Integer : public OpenSSLOwner<ASN1_INTEGER, &ASN1_INTEGER_free> {
public:
    using OpenSSLOwner::OpenSSLOwner;
    static void DisposeASN1Integer(ASN1_INTEGER* integer) { Dispose(integer); }
};

// Zero. Throws NewASN1IntegerFailed.
AutoASN1Integer NewASN1Integer();
// Throws NewASN1IntegerFailed or ASN1IntegerSetFailed (the new one freed).
AutoASN1Integer NewASN1Integer(long value);
// Throws ASN1IntegerSetFailed.
void Set(ASN1_INTEGER* integer, long value);
// OpenSSL's value (-1 for one that does not fit a long). Never throws.
long AsLong(const ASN1_INTEGER* integer);
