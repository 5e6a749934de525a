#include "crypto/openssl/certificates/AutoX509_CRL_INFO.h"

#include <openssl/x509v3.h>


namespace {

const int cCritical = 1;
const int cFromTheStart = -1;

X509_REVOKED* FirstEntryOf(X509_CRL* crl, const ASN1_INTEGER* serial) {
    STACK_OF(X509_REVOKED)* entries = X509_CRL_get_REVOKED(crl);
    for (int i = 0; i < sk_X509_REVOKED_num(entries); ++i) {
        X509_REVOKED* entry = sk_X509_REVOKED_value(entries, i);
        if (ASN1_INTEGER_cmp(X509_REVOKED_get0_serialNumber(entry), serial) == 0) return entry;
    }
    return nullptr;
}

}  // namespace

bool RevokesSerialNumber(X509_CRL* crl, const ASN1_INTEGER* serial) {
    if (!crl || !serial) return false;
    X509_REVOKED* entry = FirstEntryOf(crl, serial);
    if (!entry) return false;
    if (X509_CRL_get_ext_by_critical(crl, cCritical, cFromTheStart) >= 0) return false;
    if (X509_REVOKED_get_ext_by_critical(entry, cCritical, cFromTheStart) >= 0) return false;
    return true;
}
