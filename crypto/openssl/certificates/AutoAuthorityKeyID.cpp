#include "crypto/openssl/certificates/AutoAuthorityKeyID.h"

#include "crypto/openssl/OpenSSLError.h"

AutoAuthorityKeyID NewAuthorityKeyID() {
    AUTHORITY_KEYID* id = AUTHORITY_KEYID_new();
    if (!id) throw NewAuthorityKeyID_Failed();
    return AutoAuthorityKeyID(id);
}

AutoAuthorityKeyID MakeAuthorityKeyID(X509* certificate) {
    if (!certificate) throw MakeAuthorityKeyID_Failed();
    // Makes OpenSSL decode the extensions it caches, the key identifier among them.
    X509_check_purpose(certificate, -1, 0);
    const ASN1_OCTET_STRING* subjectKeyID = X509_get0_subject_key_id(certificate);
    if (!subjectKeyID) throw MakeAuthorityKeyID_Failed();
    AutoAuthorityKeyID id(AUTHORITY_KEYID_new());
    if (id.IsEmpty()) throw MakeAuthorityKeyID_Failed();
    id.Get()->keyid = ASN1_OCTET_STRING_dup(subjectKeyID);
    if (!id.Get()->keyid) throw MakeAuthorityKeyID_Failed();
    return id;
}
