#include "crypto/openssl/asn1/AutoASN1OctetString.h"

#include <climits>

#include "crypto/openssl/OpenSSLError.h"

AutoASN1OctetString NewASN1OctetString() {
    ASN1_OCTET_STRING* string = ASN1_OCTET_STRING_new();
    if (!string) throw NewASN1OctetStringFailed();
    return AutoASN1OctetString(string);
}

AutoASN1OctetString NewASN1OctetString(ConstData bytes) {
    AutoASN1OctetString string = NewASN1OctetString();
    SetOctetString(string, bytes);
    return string;
}

AutoASN1OctetString DuplicateASN1OctetString(const ASN1_OCTET_STRING* string) {
    ASN1_OCTET_STRING* copy = ASN1_OCTET_STRING_dup(string);
    if (!copy) throw DuplicateASN1OctetStringFailed();
    return AutoASN1OctetString(copy);
}

void SetOctetString(ASN1_OCTET_STRING* string, ConstData bytes) {
    // A negative length would make OpenSSL measure a C string instead.
    if (bytes.Length() > static_cast<uint32_t>(INT_MAX)) throw ASN1OctetStringSetFailed();
    if (ASN1_OCTET_STRING_set(string, bytes.Start(), static_cast<int>(bytes.Length())) == 0) {
        throw ASN1OctetStringSetFailed();
    }
}

ConstData AsConstData(const ASN1_STRING* string) {
    int length = ASN1_STRING_length(string);
    if (length <= 0) return ConstData();
    return ConstData(ASN1_STRING_get0_data(string), static_cast<uint32_t>(length));
}
