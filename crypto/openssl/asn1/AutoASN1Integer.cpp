#include "crypto/openssl/asn1/AutoASN1Integer.h"

#include "crypto/openssl/OpenSSLError.h"

AutoASN1Integer NewASN1Integer() {
    ASN1_INTEGER* integer = ASN1_INTEGER_new();
    if (!integer) throw NewASN1IntegerFailed();
    return AutoASN1Integer(integer);
}

AutoASN1Integer NewASN1Integer(long value) {
    AutoASN1Integer integer = NewASN1Integer();
    Set(integer, value);
    return integer;
}

void Set(ASN1_INTEGER* integer, long value) {
    if (ASN1_INTEGER_set(integer, value) == 0) throw ASN1IntegerSetFailed();
}

long AsLong(const ASN1_INTEGER* integer) { return ASN1_INTEGER_get(integer); }
