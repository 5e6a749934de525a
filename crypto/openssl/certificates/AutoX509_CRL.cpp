#include "crypto/openssl/certificates/AutoX509_CRL.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <cstdlib>

#include "crypto/openssl/asn1/AutoASN1UTCTime.h"
#include "crypto/openssl/pkcs7/AutoEVP_PKEY.h"
#include "crypto/openssl/certificates/AutoX509.h"
#include "crypto/openssl/OpenSSLError.h"
#include "foundation/errors/DebuggableException.h"

AutoX509_CRL CreateX509_CRL() {
    X509_CRL* crl = X509_CRL_new();
    if (!crl) throw CreateX509_CRL_Failed();
    return AutoX509_CRL(crl);
}

AutoX509_CRL DuplicateX509_CRL(X509_CRL* crl) {
    X509_CRL* copy = crl ? X509_CRL_dup(crl) : nullptr;
    if (!copy) throw DuplicateX509_CRL_Failed();
    return AutoX509_CRL(copy);
}

void SetIssuerName(X509_CRL* crl, X509_NAME* name) {
    if (X509_CRL_set_issuer_name(crl, name) == 0) throw SetCRLIssuerName_Failed();
}

void SetLastUpdate(X509_CRL* crl, ASN1_TIME* time) {
    if (X509_CRL_set1_lastUpdate(crl, time) == 0) throw SetCRLLastUpdate_Failed();
}

AutoAuthorityKeyID KeyIDExtension(X509_CRL* crl) {
    if (!crl) return AutoAuthorityKeyID();
    void* decoded = X509_CRL_get_ext_d2i(crl, cNIDAuthorityKeyID, nullptr, nullptr);
    ERR_clear_error();
    return AutoAuthorityKeyID(static_cast<AUTHORITY_KEYID*>(decoded));
}

void AddExtension(X509_CRL* crl, X509_EXTENSION* extension) {
    if (X509_CRL_add_ext(crl, extension, -1) == 0) throw AddCRLExtension_Failed();
}

void DeleteExtensionsByNID(X509_CRL* crl, int nid) {
    const ASN1_OBJECT* removed = OBJ_nid2obj(nid);
    if (!removed) throw DeleteCRLExtensionsByNID_Failed();
    for (int i = X509_CRL_get_ext_count(crl) - 1; i >= 0; --i) {
        X509_EXTENSION* extension = X509_CRL_get_ext(crl, i);
        if (OBJ_cmp(X509_EXTENSION_get_object(extension), removed) != 0) continue;
        X509_EXTENSION_free(X509_CRL_delete_ext(crl, i));
    }
}

void AddX509_REVOKED(X509_CRL* crl, AutoX509_REVOKED& entry) {
    if (X509_CRL_add0_revoked(crl, entry) == 0) throw AddX509_REVOKED_Failed();
    entry.Release();
}

void Sort(X509_CRL* crl) {
    if (X509_CRL_sort(crl) == 0) throw SortCRL_Failed();
}

void Sign(X509_CRL* crl, EVP_PKEY* key, const EVP_MD* digest) {
    if (X509_CRL_sign(crl, key, digest) == 0) throw SignCRL_Failed();
}

bool IsSignedBy(X509_CRL* crl, EVP_PKEY* key) {
    if (!key) return false;
    const bool signedBy = X509_CRL_verify(crl, key) > 0;
    ERR_clear_error();
    return signedBy;
}

namespace {

bool IsIssuerOf(X509_CRL* crl, X509* candidate, const ASN1_OCTET_STRING* keyID) {
    if (X509_NAME_cmp(X509_get_subject_name(candidate), X509_CRL_get_issuer(crl)) != 0) return false;
    if (keyID) {
        CacheExtensions(candidate);
        const ASN1_OCTET_STRING* subjectKeyID = X509_get0_subject_key_id(candidate);
        if (subjectKeyID && ASN1_OCTET_STRING_cmp(subjectKeyID, keyID) != 0) return false;
    }
    AutoEVP_PKEY key = GetPublicKey(candidate);
    return IsSignedBy(crl, key);
}

}  // namespace

X509* FindIssuingCertificate(X509_CRL* crl, STACK_OF(X509) * certificates) {
    if (!crl || !certificates) return nullptr;
    const AutoAuthorityKeyID authority = KeyIDExtension(crl);
    const ASN1_OCTET_STRING* keyID = authority.IsEmpty() ? nullptr : authority.Get()->keyid;
    const int count = sk_X509_num(certificates);
    for (int i = 0; i < count; ++i) {
        X509* candidate = sk_X509_value(certificates, i);
        if (!candidate) continue;
        try {
            if (IsIssuerOf(crl, candidate, keyID)) return candidate;
        } catch (const DebuggableException&) {
            // A candidate that cannot be tested is no issuer; the next one may be.
        }
    }
    return nullptr;
}

bool ShouldReplace(X509_CRL* candidate, X509_CRL* held) {
    TimeObject candidateTime;
    try {
        candidateTime = ReadASN1_TIME(X509_CRL_get0_lastUpdate(candidate));
    } catch (const DebuggableException&) {
        return false;  // a list without a readable date replaces nothing
    }
    TimeObject heldTime;
    try {
        heldTime = ReadASN1_TIME(X509_CRL_get0_lastUpdate(held));
    } catch (const DebuggableException&) {
        return true;  // a held list without a readable date gives way
    }
    return heldTime < candidateTime;
}

unsigned long X509_CRLWrittenSizeBound(X509_CRL* crl) {
    const int length = i2d_X509_CRL(crl, nullptr);
    return length > 0 ? static_cast<unsigned long>(length) : 0;
}

void WriteX509_CRL(Buffer& buffer, X509_CRL* crl) {
    const int length = i2d_X509_CRL(crl, nullptr);
    if (length <= 0) return;
    if (static_cast<unsigned long>(length) > buffer.UnusedLength()) std::abort();
    unsigned char* cursor = buffer.Current();
    if (i2d_X509_CRL(crl, &cursor) != length) std::abort();
    buffer.Advance(static_cast<uint32_t>(length));
}

void ReadX509_CRL(ConstBuffer& buffer, X509_CRL* crl) {
    const ConstData bytes = buffer.Unread();
    // OpenSSL frees the object it was asked to reuse when decoding fails, so
    // the bytes are proven on a scratch object before the caller's is reused.
    const unsigned char* cursor = bytes.Start();
    AutoX509_CRL probe(bytes.IsEmpty() ? nullptr : d2i_X509_CRL(nullptr, &cursor, static_cast<long>(bytes.Length())));
    if (probe.IsEmpty() || !crl) {
        ERR_clear_error();
        throw ReadX509_CRLFailed();
    }
    cursor = bytes.Start();
    X509_CRL* reused = crl;
    if (!d2i_X509_CRL(&reused, &cursor, static_cast<long>(bytes.Length()))) std::abort();
}
