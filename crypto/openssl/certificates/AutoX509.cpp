#include "crypto/openssl/certificates/AutoX509.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "crypto/openssl/certificates/AutoX509Extension.h"
#include "crypto/openssl/OpenSSLError.h"
#include "foundation/containers/SizedAutoArray.h"

namespace {

constexpr unsigned cSHA1Length = 20;

struct Fingerprint {
    unsigned char bytes[cSHA1Length];
};

void FreeFingerprint(void*, void* pointer, CRYPTO_EX_DATA*, int, long, void*) {
    delete static_cast<Fingerprint*>(pointer);
}

// The ex_data slot holding SHA1Hash's copy; made once per process.
int FingerprintIndex() {
    static const int index = X509_get_ex_new_index(0, nullptr, nullptr, nullptr, &FreeFingerprint);
    return index;
}

// Guards the first store of a fingerprint, so two readers of one
// certificate never both attach one.
std::mutex& FingerprintLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

AutoX509 CreateX509() {
    X509* certificate = X509_new();
    if (!certificate) throw CreateX509Failed();
    return AutoX509(certificate);
}

AutoX509 CreateX509(ConstData der) {
    const unsigned char* cursor = der.Start();
    X509* certificate = der.IsEmpty() ? nullptr : d2i_X509(nullptr, &cursor, static_cast<long>(der.Length()));
    if (!certificate) throw CreateX509Failed();
    return AutoX509(certificate);
}

AutoX509 DuplicateX509(X509* certificate) {
    if (!certificate) return AutoX509();
    X509* copy = X509_dup(certificate);
    if (!copy) throw DuplicateX509_Failed();
    return AutoX509(copy);
}

AutoX509 PEMReadX509(BIO* bio) {
    X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    if (!certificate) throw PEMReadX509Failed();
    return AutoX509(certificate);
}

void PEMWriteX509(BIO* bio, X509* certificate) {
    if (PEM_write_bio_X509(bio, certificate) == 0) throw PEMWriteX509Failed();
}

unsigned long X509WrittenSizeBound(X509* certificate) {
    const int length = i2d_X509(certificate, nullptr);
    return length > 0 ? static_cast<unsigned long>(length) : 0;
}

void WriteX509(Buffer& buffer, X509* certificate) {
    const int length = i2d_X509(certificate, nullptr);
    if (length <= 0) return;
    if (static_cast<unsigned long>(length) > buffer.UnusedLength()) std::abort();
    unsigned char* cursor = buffer.Current();
    if (i2d_X509(certificate, &cursor) != length) std::abort();
    buffer.Advance(static_cast<uint32_t>(length));
}

void SetVersion(X509* certificate, long version) {
    if (X509_set_version(certificate, version) == 0) throw SetX509Version_Failed();
}

void SetSerialNumber(X509* certificate, ASN1_INTEGER* serial) {
    if (X509_set_serialNumber(certificate, serial) == 0) throw SetX509SerialNumber_Failed();
}

void SetIssuerName(X509* certificate, X509_NAME* name) {
    if (X509_set_issuer_name(certificate, name) == 0) throw SetX509IssuerName_Failed();
}

void SetSubjectName(X509* certificate, X509_NAME* name) {
    if (X509_set_subject_name(certificate, name) == 0) throw SetX509SubjectName_Failed();
}

void SetNotBefore(X509* certificate, ASN1_TIME* time) {
    if (X509_set1_notBefore(certificate, time) == 0) throw SetX509NotBefore_Failed();
}

void SetNotAfter(X509* certificate, ASN1_TIME* time) {
    if (X509_set1_notAfter(certificate, time) == 0) throw SetX509NotAfter_Failed();
}

void SetPublicKey(X509* certificate, EVP_PKEY* key) {
    if (X509_set_pubkey(certificate, key) == 0) throw SetX509PublicKey_Failed();
}

ConstData FirstNameEntry(X509* certificate, int nid) {
    if (!certificate) return ConstData();
    const X509_NAME* subject = X509_get_subject_name(certificate);
    if (!subject) return ConstData();
    const int index = X509_NAME_get_index_by_NID(subject, nid, -1);
    if (index < 0) return ConstData();
    const X509_NAME_ENTRY* entry = X509_NAME_get_entry(subject, index);
    const ASN1_STRING* value = entry ? X509_NAME_ENTRY_get_data(entry) : nullptr;
    if (!value) return ConstData();
    return ConstData(ASN1_STRING_get0_data(value), static_cast<uint32_t>(ASN1_STRING_length(value)));
}

ConstData FirstCommonName(X509* certificate) { return FirstNameEntry(certificate, cNIDCommonName); }

ConstData FirstOrganization(X509* certificate) { return FirstNameEntry(certificate, cNIDOrganization); }

ConstData SHA1Hash(X509* certificate) {
    if (!certificate) return ConstData();
    CacheExtensions(certificate);
    const std::lock_guard<std::mutex> guard(FingerprintLock());
    auto* stored = static_cast<Fingerprint*>(X509_get_ex_data(certificate, FingerprintIndex()));
    if (stored) return ConstData(stored->bytes, cSHA1Length);
    auto fingerprint = std::make_unique<Fingerprint>();
    unsigned int length = 0;
    if (X509_digest(certificate, EVP_sha1(), fingerprint->bytes, &length) == 0 || length != cSHA1Length) {
        ERR_clear_error();
        return ConstData();
    }
    if (X509_set_ex_data(certificate, FingerprintIndex(), fingerprint.get()) == 0) {
        ERR_clear_error();
        return ConstData();
    }
    stored = fingerprint.release();
    return ConstData(stored->bytes, cSHA1Length);
}

bool SerialNumbersAreEqual(X509* a, X509* b) {
    if (!a || !b) return false;
    const ASN1_INTEGER* first = X509_get0_serialNumber(a);
    const ASN1_INTEGER* second = X509_get0_serialNumber(b);
    return first && second && ASN1_INTEGER_cmp(first, second) == 0;
}

bool PublicKeysAreEqual(X509* a, X509* b) {
    if (!a || !b) return false;
    X509_PUBKEY* first = X509_get_X509_PUBKEY(a);
    X509_PUBKEY* second = X509_get_X509_PUBKEY(b);
    if (!first || !second) return false;
    const int firstLength = i2d_X509_PUBKEY(first, nullptr);
    const int secondLength = i2d_X509_PUBKEY(second, nullptr);
    if (firstLength <= 0 || firstLength != secondLength) return false;
    SizedAutoArray<unsigned char> both = CreateArray<unsigned char>(static_cast<uint32_t>(firstLength) * 2);
    unsigned char* cursor = both.Begin();
    if (i2d_X509_PUBKEY(first, &cursor) != firstLength) return false;
    if (i2d_X509_PUBKEY(second, &cursor) != secondLength) return false;
    const uint32_t half = static_cast<uint32_t>(firstLength);
    return std::memcmp(both.Begin(), both.Begin() + half, half) == 0;
}

bool IdenticalForCertificateLookup(X509* a, X509* b) {
    if (X509_NAME_cmp(X509_get_subject_name(a), X509_get_subject_name(b)) != 0) return false;
    if (X509_NAME_cmp(X509_get_issuer_name(a), X509_get_issuer_name(b)) != 0) return false;
    if (ASN1_INTEGER_cmp(X509_get0_serialNumber(a), X509_get0_serialNumber(b)) != 0) return false;
    CacheExtensions(a);
    CacheExtensions(b);
    const ASN1_OCTET_STRING* first = X509_get0_subject_key_id(a);
    const ASN1_OCTET_STRING* second = X509_get0_subject_key_id(b);
    if (!first || !second) return true;
    return ASN1_OCTET_STRING_cmp(first, second) == 0;
}

void AddExtension(X509* certificate, X509_EXTENSION* extension) {
    if (X509_add_ext(certificate, extension, -1) == 0) throw AddCertificateExtension_Failed();
}

void DeleteExtensionsByNID(X509* certificate, int nid) {
    const ASN1_OBJECT* kept = OBJ_nid2obj(nid);
    if (!kept) throw DeleteCertificateExtensionsByNID_Failed();
    for (int i = X509_get_ext_count(certificate) - 1; i >= 0; --i) {
        X509_EXTENSION* extension = X509_get_ext(certificate, i);
        if (OBJ_cmp(X509_EXTENSION_get_object(extension), kept) == 0) continue;
        X509_EXTENSION_free(X509_delete_ext(certificate, i));
    }
}

void AddKeyUsageExtension(X509* certificate, unsigned long usage) {
    AutoX509Extension extension = MakeKeyUsageExtension(usage);
    AddExtension(certificate, extension);
    CacheExtensions(certificate);
}

void CacheExtensions(X509* certificate) {
    if (!certificate) return;
    (void)X509_check_purpose(certificate, -1, 0);
}

void Sign(X509* certificate, EVP_PKEY* key, const EVP_MD* digest) {
    if (X509_sign(certificate, key, digest) == 0) throw SignX509_Failed();
}

bool IsSignedBy(X509* certificate, EVP_PKEY* key) {
    const bool signedBy = X509_verify(certificate, key) > 0;
    ERR_clear_error();
    return signedBy;
}

bool CertificateMatchesPrivateKey(X509* certificate, EVP_PKEY* key) {
    const bool matches = X509_check_private_key(certificate, key) != 0;
    ERR_clear_error();
    return matches;
}

void CheckCertificateMatchesPrivateKey(X509* certificate, EVP_PKEY* key) {
    if (!CertificateMatchesPrivateKey(certificate, key)) throw CertificateDoesNotMatchPrivateKey();
}

long RandomSerialNumber() {
    (void)RAND_poll();
    unsigned char bytes[4];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw RandomSerialNumberFailed();
    const uint32_t value = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
    return static_cast<long>(static_cast<int32_t>(value));
}
