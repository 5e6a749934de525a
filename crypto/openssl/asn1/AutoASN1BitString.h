// AutoASN1BitString: the owner of one ASN.1 BIT STRING and its bit access.
// Bits are numbered as in X.509 named-bit lists: bit n is in byte n / 8
// under the mask 0x80 >> (n % 8), so bit 0 is the first byte's top bit.
// Used by one thread at a time.
#pragma once

#include <openssl/asn1.h>

#include "crypto/openssl/OpenSSLOwner.h"

class AutoASN1BitString : public OpenSSLOwner<ASN1_BIT_STRING, &ASN1_BIT_STRING_free> {
public:
    using OpenSSLOwner::OpenSSLOwner;
    static void DisposeASN1BitString(ASN1_BIT_STRING* string) { Dispose(string); }
};

// An empty bit string. Throws NewASN1BitStringFailed.
AutoASN1BitString NewASN1BitString();
// False for a null string and for a bit beyond its length. Never throws.
bool GetBit(const ASN1_BIT_STRING* string, unsigned long bit);
// Sets or clears the bit; setting a bit beyond the string lengthens it.
// Throws ASN1BitStringSetBitFailed (also for bits above 2147483647).
void SetBit(ASN1_BIT_STRING* string, unsigned long bit, bool value);
