#include "crypto/openssl/asn1/AutoASN1BitString.h"

#include <climits>

#include "crypto/openssl/OpenSSLError.h"

AutoASN1BitString NewASN1BitString() {
    ASN1_BIT_STRING* string = ASN1_BIT_STRING_new();
    if (!string) throw NewASN1BitStringFailed();
    return AutoASN1BitString(string);
}

bool GetBit(const ASN1_BIT_STRING* string, unsigned long bit) {
    if (!string || bit > static_cast<unsigned long>(INT_MAX)) return false;
    return ASN1_BIT_STRING_get_bit(string, static_cast<int>(bit)) != 0;
}

void SetBit(ASN1_BIT_STRING* string, unsigned long bit, bool value) {
    if (bit > static_cast<unsigned long>(INT_MAX)) throw ASN1BitStringSetBitFailed();
    if (ASN1_BIT_STRING_set_bit(string, static_cast<int>(bit), value ? 1 : 0) == 0) {
        throw ASN1BitStringSetBitFailed();
    }
}
