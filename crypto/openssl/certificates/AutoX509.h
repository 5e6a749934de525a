// AutoX509: the owner of one reference to an X.509 certificate, and the
// wrappers through which the rest of the system reads, writes, inspects and
// builds certificates. Each wrapper that can fail throws its own failure
// class (OpenSSLError.h) right after the failing OpenSSL call. Arguments
// named by an OpenSSL type are borrowed; an owner returned is the caller's.
// Certificates may be read from several threads; one that is being changed
// belongs to one thread.
//
// OpenSSL 3 keeps X509 opaque and offers no view of the SHA-1 fingerprint it
// caches. SHA1Hash therefore keeps its own 20-byte copy in the certificate's
// application data (an ex_data slot whose free callback releases it with
// the certificate), so the view it returns lives as long as the
// certificate. The fingerprint is the one OpenSSL computes once with the
// rest of its cached extension information (X509_cmp orders by it), so a
// certificate changed after that keeps its first fingerprint. For the same
// reason AddKeyUsageExtension cannot write the cached key usage: it adds the
// extension and then lets OpenSSL compute the cache, which reads the new
// extension -- unless the cache was computed before (by SHA1Hash, X509_cmp,
// X509_get_key_usage, ...), as OpenSSL 3 never computes it again.
#pragma once

#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "crypto/openssl/OpenSSLOwner.h"
#include "foundation/bytes/ConstData.h"

namespace openssl_owner_detail {
inline void FreeX509(X509* certificate) { X509_free(certificate); }
}  // namespace openssl_owner_detail

class AutoX509 : public OpenSSLOwner<X509, &openssl_owner_detail::FreeX509> {
public:
    using OpenSSLOwner::OpenSSLOwner;
    // Drops one reference; nothing for null.
    static void DisposeX509(X509* certificate) { Dispose(certificate); }
};

// Object identifiers read here.
constexpr int cNIDCommonName = NID_commonName;              // 13
constexpr int cNIDOrganization = NID_organizationName;      // 17
constexpr int cNIDKeyUsage = NID_key_usage;                  // 83
constexpr int cNIDAuthorityKeyID = NID_authority_key_identifier;  // 90

// A new empty certificate. Throws CreateX509Failed.
AutoX509 CreateX509();
// The DER certificate at the start of the span; bytes after it are ignored.
// Throws CreateX509Failed (an empty span included).
AutoX509 CreateX509(ConstData der);
// A deep copy; null gives an empty owner. Throws DuplicateX509_Failed.
AutoX509 DuplicateX509(X509* certificate);
// The next PEM certificate of the BIO; text before the block is skipped.
// Throws PEMReadX509Failed.
AutoX509 PEMReadX509(BIO* bio);
// Throws PEMWriteX509Failed.
void PEMWriteX509(BIO* bio, X509* certificate);
// The exact length of the DER encoding (0 when it cannot be encoded).
unsigned long X509WrittenSizeBound(X509* certificate);
// The DER encoding at the buffer's cursor, which moves past it. A buffer
// shorter than X509WrittenSizeBound is a programming error: the program
// ends without writing past it.
void WriteX509(Buffer& buffer, X509* certificate);

// Setters: each stores a copy and throws its class when OpenSSL refuses.
void SetVersion(X509* certificate, long version);                 // SetX509Version_Failed
void SetSerialNumber(X509* certificate, ASN1_INTEGER* serial);    // SetX509SerialNumber_Failed
void SetIssuerName(X509* certificate, X509_NAME* name);           // SetX509IssuerName_Failed
void SetSubjectName(X509* certificate, X509_NAME* name);          // SetX509SubjectName_Failed
void SetNotBefore(X509* certificate, ASN1_TIME* time);            // SetX509NotBefore_Failed
void SetNotAfter(X509* certificate, ASN1_TIME* time);             // SetX509NotAfter_Failed
void SetPublicKey(X509* certificate, EVP_PKEY* key);              // SetX509PublicKey_Failed

// The content bytes of the value of the first subject entry with the NID,
// as stored (a BMPString stays UTF-16BE, no terminator); empty for a null
// certificate, no subject or no such entry. A view into the certificate.
ConstData FirstNameEntry(X509* certificate, int nid);
ConstData FirstCommonName(X509* certificate);
ConstData FirstOrganization(X509* certificate);
// The 20-byte SHA-1 of the DER encoding; valid as long as the certificate.
// Empty for a null certificate or one that cannot be encoded.
ConstData SHA1Hash(X509* certificate);
// Both given, both with a serial number, and the numbers equal.
bool SerialNumbersAreEqual(X509* a, X509* b);
// Both given and their subject public key infos encode to the same bytes.
bool PublicKeysAreEqual(X509* a, X509* b);
// Same subject, issuer and serial number, and the same subject key
// identifier when both have one.
bool IdenticalForCertificateLookup(X509* a, X509* b);

// Appends a copy. Throws AddCertificateExtension_Failed.
void AddExtension(X509* certificate, X509_EXTENSION* extension);
// Keeps only the extensions of the NID, in their order. Throws
// DeleteCertificateExtensionsByNID_Failed (nothing changed) for a NID
// without an object.
void DeleteExtensionsByNID(X509* certificate, int nid);
// Adds MakeKeyUsageExtension(usage) (see the note above on the cache).
void AddKeyUsageExtension(X509* certificate, unsigned long usage);
// Makes OpenSSL compute the cached extension information; null: nothing.
void CacheExtensions(X509* certificate);
// Throws SignX509_Failed.
void Sign(X509* certificate, EVP_PKEY* key, const EVP_MD* digest);
bool IsSignedBy(X509* certificate, EVP_PKEY* key);
bool CertificateMatchesPrivateKey(X509* certificate, EVP_PKEY* key);
// Throws CertificateDoesNotMatchPrivateKey.
void CheckCertificateMatchesPrivateKey(X509* certificate, EVP_PKEY* key);
// Four random bytes as a signed 32-bit number. Throws RandomSerialNumberFailed.
long RandomSerialNumber();
