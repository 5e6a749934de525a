// X509RevocationStore: the process-wide store of certificate revocation
// lists. A CRL is taken in only when a certificate offered with it (or one
// carried in its supporting-certificates extension) signed it, and a newer
// CRL of the same signer replaces the older. Every certificate pair of an
// accepted chain is checked against it. Stored in "__revocations" as one
// [1] SET OF CertificateList (first byte 0xA1), never when empty.
//
// The store is bounded: beyond cMaxStoredCRLs lists or cMaxStoredBytes of
// DER the oldest arrivals are dropped, with an event message, so a stream of
// signed CRLs cannot grow the file without end.
//
// Every member operation holds the store's recursive lock for its whole
// duration; an indirect-revocation policy runs under it and may call back
// into the store on the same thread. The() is made by start-up on one
// thread before others use it.
#pragma once

#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "crypto/openssl/certificates/AutoX509_CRL.h"
#include "crypto/openssl/certificates/AutoX509_CRLStack.h"
#include "crypto/trust/signatures/IndirectRevocationPolicy.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/strings/FileLocation.h"
#include "runtime/threads/CriticalSectionPL.h"

ZIV_EXCEPTION_CLASS(CertificateRevoked, DebuggableException);
ZIV_EXCEPTION_CLASS(CertificateIndirectlyRevoked, CertificateRevoked);
ZIV_EXCEPTION_CLASS(RevocationStoreTooLarge, DebuggableException);

class X509RevocationStore {
public:
    // Bounds on what is kept (see above). A few hundred sites with a CRL or
    // two each stay far below them.
    static constexpr size_t cMaxStoredCRLs = 4096;
    static constexpr size_t cMaxStoredBytes = 16 * 1024 * 1024;

    // Requires initialised OpenSSL (CheckOpenSSLInitialized).
    X509RevocationStore() : X509RevocationStore(cMaxStoredCRLs, cMaxStoredBytes) {}
    // With other bounds (tests).
    X509RevocationStore(size_t maxCRLs, size_t maxBytes);
    ~X509RevocationStore();
    X509RevocationStore(const X509RevocationStore&) = delete;
    X509RevocationStore& operator=(const X509RevocationStore&) = delete;

    // The one store of the process, made on first use.
    static X509RevocationStore& The();

    // Takes in a copy of the CRL when one of the certificates signed it and
    // no CRL of that signer is as new; otherwise nothing. The certificates
    // the CRL carries are searched first unless searchCarried is false (the
    // offered certificates are then the only ones trusted to sign it).
    // Throws the CRL owners' failure classes when copying or storing fails.
    void Add(X509_CRL* crl, STACK_OF(X509) * supporting, bool searchCarried = true);

    // Whether a stored CRL signed by the issuer's key lists the certificate.
    bool IsRevoked(X509* certificate, X509* issuer) const;
    // Throws CertificateRevoked instead of returning true.
    void CheckRevocation(X509* certificate, X509* issuer) const;
    // Whether an indirect list in the certificate's issuer's name lists it
    // and the policy accepts the carrying CRL.
    bool IsIndirectlyRevoked(X509* certificate, const IndirectRevocationPolicy& policy) const;
    // Throws CertificateIndirectlyRevoked instead of returning true.
    void CheckIndirectRevocation(X509* certificate, const IndirectRevocationPolicy& policy) const;

    // A copy of the newest CRL the issuer's key signed; null when none.
    AutoX509_CRL GetBestCRL(X509* issuer) const;
    // A copy of every stored CRL, in arrival order.
    AutoX509_CRLStack GetRevocationStack() const;
    size_t Count() const;
    bool IsEmpty() const;
    void Clear();

    // The exact length Write produces.
    unsigned long WrittenSizeBound() const;
    // Throws WriteX509_CRLStackFailed.
    void Write(Buffer& buffer) const;
    // Replaces everything by the CRLs of the stored form (trusted as written;
    // the bounds still apply). Throws ReadX509_CRLStackFailed, the store left
    // holding the lists read before the damage.
    void Read(ConstBuffer& buffer);

private:
    struct Entry {
        X509_CRL* crl;      // owned by m_crls
        std::string keyID;  // the authority key identifier; empty: none
        const X509_NAME* issuer;  // the list's issuer name, owned by crl
        size_t size;        // DER length
        // The DER public key the list verified under; empty until a check
        // verified it (lists read from the store file). Set under the lock.
        mutable std::string signerKey;
    };
    struct IndirectEntry {
        X509_CRL* source;   // owned by m_crls
        AutoX509_CRL list;  // the carried TBSCertList, framed as a CRL to be read
        std::string issuer;  // DER of its issuer name, the sort key
    };

    struct KeyOrder {
        bool operator()(const Entry& a, const std::string& b) const { return a.keyID < b; }
        bool operator()(const std::string& a, const Entry& b) const { return a < b.keyID; }
    };
    // Lists without a key identifier are found by their issuer name, in
    // OpenSSL's order (X509_NAME_cmp: canonical forms), the one their signer
    // was matched with when they were taken in.
    struct NameOrder {
        bool operator()(const Entry& a, const X509_NAME* b) const { return X509_NAME_cmp(a.issuer, b) < 0; }
        bool operator()(const X509_NAME* a, const Entry& b) const { return X509_NAME_cmp(a, b.issuer) < 0; }
    };
    struct IssuerOrder {
        bool operator()(const IndirectEntry& a, const std::string& b) const { return a.issuer < b; }
        bool operator()(const std::string& a, const IndirectEntry& b) const { return a < b.issuer; }
    };

    // Whether the entry's list verifies under the signer's key (signerKey,
    // its PublicKeyDer): one verification per list, remembered, then a
    // comparison of keys.
    static bool SignedBy(const Entry& entry, X509* signer, const std::string& signerKey);
    void Insert(AutoX509_CRL crl, std::string signerKey);
    void Remove(X509_CRL* crl);
    void EnforceBounds();
    void AddIndirectRevocations(X509_CRL* crl);
    // The lists that may be the issuer's: those of its key identifier (all
    // keyed ones when it has none) and the unkeyed ones in its name. A
    // check goes through the name index (byName); taking lists in does not,
    // so that a run of them does not rebuild it each time.
    std::vector<const Entry*> Candidates(const std::string& keyID, const X509_NAME* issuerName,
                                         bool byName = false) const;
    // The [first, last) positions in m_unkeyed of the lists whose issuer
    // name equals issuerName, through the index where its DER is there, by
    // the ordered search otherwise (a name with another encoding of the same
    // canonical form).
    std::pair<size_t, size_t> UnkeyedOfName(const X509_NAME* issuerName) const;

    // The DER of each unkeyed list's issuer name to the positions of the
    // lists of that name (by X509_NAME_cmp, as the ordered search): a check
    // hashes its issuer's DER once instead of comparing names down the
    // sorted lists. Rebuilt on the first look after a change, under the lock.
    struct DerHash {
        using is_transparent = void;
        size_t operator()(std::string_view der) const { return std::hash<std::string_view>()(der); }
    };
    using NameIndex = std::unordered_map<std::string, std::pair<uint32_t, uint32_t>, DerHash, std::equal_to<>>;
    void RebuildNameIndex() const;

    AutoX509_CRLStack m_crls;
    std::vector<Entry> m_keyed;    // sorted by keyID
    std::vector<Entry> m_unkeyed;  // sorted by issuer name, then arrival
    mutable NameIndex m_nameIndex;
    mutable bool m_nameIndexStale = true;  // m_unkeyed changed since the index was made
    std::vector<IndirectEntry> m_indirect;  // sorted by issuer
    size_t m_bytes = 0;
    size_t m_maxCRLs;
    size_t m_maxBytes;
    mutable CriticalSectionPL m_lock;  // recursive
};

// Chains run from the end entity (0) to the trust anchor (last); each
// certificate is checked with the next as its issuer, the anchor itself
// never. Fewer than two certificates are never revoked.
bool IsRevoked(STACK_OF(X509) * chain, const X509RevocationStore& store);
void CheckRevocation(STACK_OF(X509) * chain, const X509RevocationStore& store);
// Every certificate of the chain, the anchor included.
bool IsIndirectlyRevoked(STACK_OF(X509) * chain, const IndirectRevocationPolicy& policy,
                         const X509RevocationStore& store);
void CheckIndirectRevocation(STACK_OF(X509) * chain, const IndirectRevocationPolicy& policy,
                             const X509RevocationStore& store);

// Offers each CRL of the SignedData to Add with the certificates.
void StoreRevocations(PKCS7* signedData, STACK_OF(X509) * certificates, X509RevocationStore& store,
                      bool searchCarried = true);
// A missing file leaves the store as it is; 2^32 bytes or more throw
// RevocationStoreTooLarge; file errors pass on.
void LoadRevocations(const FileLocation& file, X509RevocationStore& store);
// Writes through file + ".tmp", then renames over it; an empty store writes
// nothing and leaves an existing file. File errors pass on, the old file kept.
void StoreRevocations(const FileLocation& file, X509RevocationStore& store);
