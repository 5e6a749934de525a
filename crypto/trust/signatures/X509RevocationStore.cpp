/*
 * Holds certificate revocation lists in memory and answers whether a certificate was revoked,
 * either by its issuer or by a list embedded in another CRL. m_crls owns the lists; the sorted
 * vectors m_keyed and m_unkeyed and the embedded lists in m_indirect point into it, so Insert,
 * Remove and Clear change them together under m_lock. Add looks for the signer, drops what the new
 * list supersedes, inserts a copy and then enforces the limits. Direct queries gather candidates
 * by key identifier or issuer name and count one only once its signature verified under the
 * issuer's key, while indirect ones leave that decision to a policy. The free functions at the end
 * apply the queries to whole chains and move lists in from signatures and to and from a file.
 */
#include "crypto/trust/signatures/X509RevocationStore.h"

#include <openssl/err.h>
#include <openssl/pkcs7.h>
#include <openssl/x509v3.h>

#include <unistd.h>

#include <algorithm>
#include <string>

#include "crypto/openssl/certificates/AutoX509Stack.h"
#include "crypto/openssl/certificates/AutoX509_CRL_INFO.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/openssl/certificates/X509VerifyError.h"
#include "crypto/trust/roles/OwnExtensions.h"
#include "foundation/containers/ScopeExit.h"
#include "foundation/errors/CaughtException.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/lifetime/ProcessWide.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/files/FileReplacement.h"
#include "runtime/logs/EMsg.h"

namespace {

// A null or zero-length value gives an empty string, which the callers read as "no identifier".
std::string Bytes(const ASN1_OCTET_STRING* octets) {
    if (!octets) return std::string();
    return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(octets)),
                       static_cast<size_t>(ASN1_STRING_length(octets)));
}

// The key identifier of the CRL's authority key identifier; empty: none.
std::string AuthorityKeyID(X509_CRL* crl) {
    AutoAuthorityKeyID id = KeyIDExtension(crl);
    if (id.IsEmpty()) return std::string();
    return Bytes(id.Get()->keyid);
}

std::string SubjectKeyID(X509* certificate) { return Bytes(X509_get0_subject_key_id(certificate)); }

std::string CertificateAuthorityKeyID(X509* certificate) { return Bytes(X509_get0_authority_key_id(certificate)); }

// These exact bytes are the sort and search key of m_indirect, so both sides of that comparison
// must come from here. A name that cannot be encoded becomes the empty string.
std::string NameDer(const X509_NAME* name) {
    const unsigned char* der = nullptr;
    size_t length = 0;
    if (!name || X509_NAME_get0_der(const_cast<X509_NAME*>(name), &der, &length) != 1) return std::string();
    return std::string(reinterpret_cast<const char*>(der), length);
}

size_t DerSize(X509_CRL* crl) {
    // With a null output i2d only measures. A list that cannot be encoded counts as 0 bytes, and
    // Insert and Remove then add and subtract the same 0.
    const int length = i2d_X509_CRL(crl, nullptr);
    return length > 0 ? static_cast<size_t>(length) : 0;
}

bool VerifiesUnder(X509_CRL* crl, X509* signer) {
    EVP_PKEY* key = X509_get0_pubkey(signer);
    if (!key) return false;
    const bool verified = X509_CRL_verify(crl, key) > 0;
    // A mismatch is an ordinary answer while candidates are tried, so its errors must not stay in
    // OpenSSL's queue for a later, unrelated call to find.
    if (!verified) ERR_clear_error();
    return verified;
}

// The DER of the certificate's SubjectPublicKeyInfo; empty when it has none.
std::string PublicKeyDer(X509* certificate) {
    X509_PUBKEY* key = certificate ? X509_get_X509_PUBKEY(certificate) : nullptr;
    unsigned char* der = nullptr;
    // Given a null pointer, i2d allocates the output itself, which is why it is released with
    // OPENSSL_free once the bytes are copied.
    const int length = key ? i2d_X509_PUBKEY(key, &der) : 0;
    if (length <= 0) {
        ERR_clear_error();
        return std::string();
    }
    std::string bytes(reinterpret_cast<char*>(der), static_cast<size_t>(length));
    OPENSSL_free(der);
    return bytes;
}

// The first certificate, among those the CRL carries and then the offered
// ones, that signed it (FindIssuingCertificate's rule); null when none.
AutoX509 FindSigner(X509_CRL* crl, STACK_OF(X509) * supporting, bool searchCarried) {
    // With searchCarried off the stack is empty and only the offered certificates can name a
    // signer. Carried ones are tried first, so they win when both stacks hold one.
    AutoX509Stack carried = searchCarried ? GetSupportingCertificates(crl) : AutoX509Stack();
    for (STACK_OF(X509) * stack : {carried.Get(), supporting}) {
        if (!stack) continue;
        X509* found = FindIssuingCertificate(crl, stack);
        if (found) {
            // The certificate found is only borrowed from its stack, and the carried stack is
            // freed on return; without this extra reference the result would dangle.
            X509_up_ref(found);
            return AutoX509(found);
        }
    }
    return AutoX509();
}

// A carried TBSCertList framed as a CRL with an empty signature, so the
// CRL accessors (issuer, revoked entries, extensions) can read it.
AutoX509_CRL FrameAsCRL(X509_CRL_INFO* list) {
    unsigned char* body = nullptr;
    // Encodes the bare list body, then wraps it by hand: outer SEQUENCE header, body, fixed tail.
    // The frame's signature is empty, so the result serves for reading entries and can never prove
    // who issued them.
    const int bodyLength = i2d_X509_CRL_INFO(list, &body);
    if (bodyLength <= 0) return AutoX509_CRL();
    // SEQUENCE { body, AlgorithmIdentifier { OID 1.2.840.113549.1.1.11 }, BIT STRING {} }
    static const unsigned char cTail[] = {0x30, 0x0B, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7,
                                          0x0D, 0x01, 0x01, 0x0B, 0x03, 0x01, 0x00};
    const size_t content = static_cast<size_t>(bodyLength) + sizeof cTail;
    std::string der(1, '\x30');
    // DER writes a length below 128 in one byte. A body of 100 bytes plus the 16 of the tail gives
    // 116, so the header is 30 74.
    if (content < 128) {
        der += static_cast<char>(content);
    } else {
        std::string length;
        // Puts each higher byte in front, giving big-endian order without leading zeros, as DER
        // requires. A body of 300 bytes makes the content 316, or 0x013C: two length bytes, so the
        // header is 30 82 01 3C.
        for (size_t rest = content; rest; rest >>= 8) length.insert(length.begin(), static_cast<char>(rest & 0xFF));
        der += static_cast<char>(0x80 | length.size());
        der += length;
    }
    der.append(reinterpret_cast<const char*>(body), static_cast<size_t>(bodyLength));
    OPENSSL_free(body);
    der.append(reinterpret_cast<const char*>(cTail), sizeof cTail);
    const unsigned char* cursor = reinterpret_cast<const unsigned char*>(der.data());
    X509_CRL* crl = d2i_X509_CRL(nullptr, &cursor, static_cast<long>(der.size()));
    // An unparsable frame gives an empty result, which AddIndirectRevocations skips, so its errors
    // are dropped here.
    if (!crl) ERR_clear_error();
    return AutoX509_CRL(crl);
}

}  // namespace

// maxCRLs and maxBytes are applied by EnforceBounds, which keeps one list even when that list
// alone exceeds them.
X509RevocationStore::X509RevocationStore(size_t maxCRLs, size_t maxBytes) : m_maxCRLs(maxCRLs), m_maxBytes(maxBytes) {
    CheckOpenSSLInitialized();
    m_crls = CreateX509_CRLStack();
}

X509RevocationStore::~X509RevocationStore() = default;

X509RevocationStore& X509RevocationStore::The() {
    static ProcessWide<X509RevocationStore> store;
    return *store;
}

namespace {

// The DER the name holds (encoded once by OpenSSL and kept); empty when it
// cannot be encoded.
std::string_view NameDerView(const X509_NAME* name) {
    // The view borrows the name's own encoding, so it is good only while the name lives unchanged;
    // RebuildNameIndex copies it into a string before keeping it.
    const unsigned char* der = nullptr;
    size_t length = 0;
    if (X509_NAME_get0_der(name, &der, &length) != 1 || !der) return {};
    return std::string_view(reinterpret_cast<const char*>(der), length);
}

}  // namespace

// Maps each encoded issuer name to the half-open range of its entries in m_unkeyed. Relies on that
// vector being sorted, so equal names stand together: issuers A, A, B give A the range 0 to 2 and
// B the range 2 to 3. It changes members from a const method, so the caller must hold m_lock.
void X509RevocationStore::RebuildNameIndex() const {
    m_nameIndex.clear();
    m_nameIndex.reserve(m_unkeyed.size());
    for (size_t first = 0; first < m_unkeyed.size();) {
        size_t last = first + 1;
        while (last < m_unkeyed.size() && X509_NAME_cmp(m_unkeyed[first].issuer, m_unkeyed[last].issuer) == 0) ++last;
        const std::pair<uint32_t, uint32_t> range{static_cast<uint32_t>(first), static_cast<uint32_t>(last)};
        for (size_t i = first; i < last; ++i) {
            // Names that compare equal may be encoded differently, for instance in letter case.
            // Each spelling gets the range of the whole run, and emplace ignores a spelling
            // already there.
            const std::string_view der = NameDerView(m_unkeyed[i].issuer);
            if (!der.empty()) m_nameIndex.emplace(std::string(der), range);
        }
        first = last;
    }
    // The ranges are positions, which an insertion or removal in m_unkeyed shifts; whatever
    // changes that vector must set the flag again.
    m_nameIndexStale = false;
}

std::pair<size_t, size_t> X509RevocationStore::UnkeyedOfName(const X509_NAME* issuerName) const {
    if (m_nameIndexStale) RebuildNameIndex();
    const std::string_view der = NameDerView(issuerName);
    if (!der.empty()) {
        const auto found = m_nameIndex.find(der);
        if (found != m_nameIndex.end()) return found->second;
    }
    // A miss in the index does not settle it: the name may equal a stored one under another
    // spelling. The binary search compares names rather than bytes, and gives an empty range when
    // there is none.
    const auto named = std::equal_range(m_unkeyed.begin(), m_unkeyed.end(), issuerName, NameOrder());
    return {static_cast<size_t>(named.first - m_unkeyed.begin()), static_cast<size_t>(named.second - m_unkeyed.begin())};
}

// Collects the lists that might be the issuer's; the caller still has to check each signature. The
// pointers lead into m_keyed and m_unkeyed, so an insertion or removal there makes them invalid.
std::vector<const X509RevocationStore::Entry*> X509RevocationStore::Candidates(const std::string& keyID,
                                                                               const X509_NAME* issuerName,
                                                                               bool byName) const {
    std::vector<const Entry*> candidates;
    auto begin = m_keyed.begin();
    auto end = m_keyed.end();
    // Without a key identifier nothing narrows the keyed lists, so every one of them stays a
    // candidate.
    if (!keyID.empty()) {
        const auto range = std::equal_range(m_keyed.begin(), m_keyed.end(), keyID, KeyOrder());
        begin = range.first;
        end = range.second;
    }
    for (auto it = begin; it != end; ++it) candidates.push_back(&*it);
    // A list is taken in only from a signer whose subject is its issuer
    // name, so no list of another name is the issuer's.
    if (byName) {
        const auto [first, last] = UnkeyedOfName(issuerName);
        for (size_t i = first; i < last; ++i) candidates.push_back(&m_unkeyed[i]);
        return candidates;
    }
    // Searches the sorted vector directly, so Add never pays for rebuilding the name index that
    // its own insertions keep making stale.
    const auto named = std::equal_range(m_unkeyed.begin(), m_unkeyed.end(), issuerName, NameOrder());
    for (auto it = named.first; it != named.second; ++it) candidates.push_back(&*it);
    return candidates;
}

void X509RevocationStore::Add(X509_CRL* crl, STACK_OF(X509) * supporting, bool searchCarried) {
    AccessLocker locker(m_lock);
    if (!crl) return;
    AutoX509 signer = FindSigner(crl, supporting, searchCarried);
    // A list that no available certificate signed is ignored without an error.
    if (signer.IsEmpty()) return;
    const std::string keyID = AuthorityKeyID(crl);
    std::string signerKey = PublicKeyDer(signer);

    // Drop what the new list replaces; refuse it when one of the signer's is
    // as new.
    std::vector<X509_CRL*> superseded;
    for (const Entry* entry : Candidates(keyID, X509_CRL_get_issuer(crl))) {
        // Another signer may share the key identifier or the name; its lists are neither replaced
        // nor a reason to refuse this one.
        if (!SignedBy(*entry, signer, signerKey)) continue;
        // Returning here leaves the store untouched, because nothing is removed until every
        // candidate has been compared.
        if (!ShouldReplace(crl, entry->crl)) return;
        superseded.push_back(entry->crl);
    }
    // Removal waits for the end of the loop, since Remove erases from the vectors the candidates
    // point into. The CRL pointers gathered stay good, as each is freed only by its own Remove.
    for (X509_CRL* old : superseded) Remove(old);

    AutoX509_CRL copy(X509_CRL_dup(crl));
    if (copy.IsEmpty()) throw DuplicateX509_CRL_Failed();
    // The signer's key is already known here, so later queries compare keys instead of verifying
    // the signature again.
    Insert(std::move(copy), std::move(signerKey));
    EnforceBounds();
}

// Tells whether the signer's key signed the entry's list, and remembers the key after the first
// success. A failure is not remembered, so an entry without a key is verified again for the next
// signer. signerKey must be PublicKeyDer of the same signer, or a wrong key would be recorded.
bool X509RevocationStore::SignedBy(const Entry& entry, X509* signer, const std::string& signerKey) {
    if (signerKey.empty()) return false;
    // A list verifies under one key only: once known, a comparison answers.
    if (!entry.signerKey.empty()) return entry.signerKey == signerKey;
    if (!VerifiesUnder(entry.crl, signer)) return false;
    entry.signerKey = signerKey;
    return true;
}

// Files a list under exactly one of the two vectors, by key identifier if it has one and by issuer
// name otherwise. It checks neither signature nor limits; callers run EnforceBounds afterwards.
void X509RevocationStore::Insert(AutoX509_CRL crl, std::string signerKey) {
    // Taken before ownership moves into m_crls; the entry keeps this raw pointer and an issuer
    // name inside the same CRL.
    X509_CRL* stored = crl.Get();
    const size_t size = DerSize(stored);
    AddX509_CRL(m_crls, std::move(crl));
    Entry entry{stored, AuthorityKeyID(stored), X509_CRL_get_issuer(stored), size, std::move(signerKey)};
    if (entry.keyID.empty()) {
        // Inserting at the upper bound keeps the vector sorted, which the binary searches depend
        // on, and puts equal names in order of arrival.
        const auto at = std::upper_bound(m_unkeyed.begin(), m_unkeyed.end(), entry.issuer, NameOrder());
        m_unkeyed.insert(at, entry);
        m_nameIndexStale = true;
    } else {
        const auto at = std::upper_bound(m_keyed.begin(), m_keyed.end(), entry.keyID, KeyOrder());
        m_keyed.insert(at, entry);
    }
    m_bytes += size;
    AddIndirectRevocations(stored);
}

void X509RevocationStore::Remove(X509_CRL* crl) {
    // Embedded lists go with the CRL that carried them, since their source pointer is about to
    // dangle.
    m_indirect.erase(std::remove_if(m_indirect.begin(), m_indirect.end(),
                                    [crl](const IndirectEntry& entry) { return entry.source == crl; }),
                     m_indirect.end());
    for (std::vector<Entry>* entries : {&m_keyed, &m_unkeyed}) {
        for (auto it = entries->begin(); it != entries->end(); ++it) {
            if (it->crl != crl) continue;
            m_bytes -= it->size;
            // The erase invalidates the iterator, so the loop must stop here; a list has only one
            // entry in a vector anyway.
            entries->erase(it);
            m_nameIndexStale = true;
            break;
        }
    }
    // Must come last: the entries erased above point into this CRL, and so do their issuer names.
    RemoveX509_CRL(m_crls, crl);  // frees it
}

void X509RevocationStore::EnforceBounds() {
    size_t dropped = 0;
    // Evicts from the front of m_crls until both limits hold. With a limit of 1000 bytes and lists
    // of 600, 300 and 400, the total of 1300 costs the first one and 700 remain. The last list
    // always stays, however large.
    while (m_crls.Count() > 1 && (static_cast<size_t>(m_crls.Count()) > m_maxCRLs || m_bytes > m_maxBytes)) {
        Remove(m_crls.At(0));
        ++dropped;
    }
    if (dropped == 0) return;
    const std::string text = "Revocation store full: dropped the " + std::to_string(dropped) + " oldest lists";
    EMsg::DebugMessage(text.c_str());
}

// Takes out the lists embedded in a CRL and merges them into m_indirect, which must stay sorted by
// issuer for the search in IsIndirectlyRevoked.
void X509RevocationStore::AddIndirectRevocations(X509_CRL* crl) {
    const size_t start = m_indirect.size();
    // Carries the place in the CRL from one call to the next; -1 starts before the first
    // extension.
    int position = -1;
    for (AutoX509_CRL_INFO list = GetFirstZIVIndirectRevocation(crl, position); !list.IsEmpty();
         list = GetNextZIVIndirectRevocation(crl, position)) {
        AutoX509_CRL framed = FrameAsCRL(list);
        if (framed.IsEmpty()) continue;
        std::string issuer = NameDer(X509_CRL_get_issuer(framed));
        // The carrying CRL is kept beside the framed list: the policy judges it as the source, and
        // Remove finds the entry by it.
        m_indirect.push_back(IndirectEntry{crl, std::move(framed), std::move(issuer)});
    }
    const auto byIssuer = [](const IndirectEntry& a, const IndirectEntry& b) { return a.issuer < b.issuer; };
    // Only the new tail needs sorting, as the part before start already is. With issuers A, C
    // present and D, B added, the tail becomes B, D and the merge gives A, B, C, D.
    std::stable_sort(m_indirect.begin() + static_cast<long>(start), m_indirect.end(), byIssuer);
    std::inplace_merge(m_indirect.begin(), m_indirect.begin() + static_cast<long>(start), m_indirect.end(), byIssuer);
}

bool X509RevocationStore::IsRevoked(X509* certificate, X509* issuer) const {
    AccessLocker locker(m_lock);
    if (!certificate || !issuer) return false;
    CacheExtensions(certificate);
    CacheExtensions(issuer);
    std::string key = SubjectKeyID(issuer);
    // An issuer without a subject key identifier may still be named by the certificate's authority
    // key identifier. If both are missing, Candidates offers all keyed lists.
    if (key.empty()) key = CertificateAuthorityKeyID(certificate);
    const ASN1_INTEGER* serial = X509_get0_serialNumber(certificate);
    // The serial number first: the signature check (an RSA or EC
    // verification) is made only for a list that names the certificate.
    for (const Entry* entry : Candidates(key, X509_get_subject_name(issuer), true)) {
        if (RevokesSerialNumber(entry->crl, serial) && SignedBy(*entry, issuer, PublicKeyDer(issuer))) return true;
    }
    return false;
}

// Asks IsRevoked and turns a yes into CertificateRevoked; a null certificate or issuer passes as
// not revoked.
void X509RevocationStore::CheckRevocation(X509* certificate, X509* issuer) const {
    RegisterExceptionCopier<CertificateRevoked>();
    if (IsRevoked(certificate, issuer)) throw CertificateRevoked();
}

bool X509RevocationStore::IsIndirectlyRevoked(X509* certificate, const IndirectRevocationPolicy& policy) const {
    AccessLocker locker(m_lock);
    if (!certificate) return false;
    const std::string issuer = NameDer(X509_get_issuer_name(certificate));
    const ASN1_INTEGER* serial = X509_get0_serialNumber(certificate);
    // Finds the embedded lists whose issuer name has the same encoding as the certificate's
    // issuer.
    const auto range = std::equal_range(m_indirect.begin(), m_indirect.end(), issuer, IssuerOrder());
    for (auto it = range.first; it != range.second; ++it) {
        try {
            // The serial number is compared first, so the policy is asked only about lists that
            // name this certificate. It gets the carrying CRL, not the framed list, and runs while
            // m_lock is held.
            if (RevokesSerialNumber(it->list, serial) && policy.IndirectRevocationIsAuthorized(certificate, it->source)) {
                return true;
            }
        } catch (const DebuggableException&) {
            // A policy that fails refuses this list; the next may still revoke.
        } catch (const X509VerifyGenericError&) {
            // A revoker whose chain does not verify refuses this list too.
        }
    }
    return false;
}

void X509RevocationStore::CheckIndirectRevocation(X509* certificate, const IndirectRevocationPolicy& policy) const {
    RegisterExceptionCopier<CertificateRevoked>();
    RegisterExceptionCopier<CertificateIndirectlyRevoked>();
    if (IsIndirectlyRevoked(certificate, policy)) throw CertificateIndirectlyRevoked();
}

// Picks, among the lists this issuer's key signed, the one that ShouldReplace prefers over the
// others. The caller gets its own duplicate, which outlives any later removal; the result is empty
// when there is none.
AutoX509_CRL X509RevocationStore::GetBestCRL(X509* issuer) const {
    AccessLocker locker(m_lock);
    if (!issuer) return AutoX509_CRL();
    CacheExtensions(issuer);
    X509_CRL* best = nullptr;
    const std::string issuerKey = PublicKeyDer(issuer);
    for (const Entry* entry : Candidates(SubjectKeyID(issuer), X509_get_subject_name(issuer), true)) {
        if (!SignedBy(*entry, issuer, issuerKey)) continue;
        if (!best || ShouldReplace(entry->crl, best)) best = entry->crl;
    }
    if (!best) return AutoX509_CRL();
    AutoX509_CRL copy(X509_CRL_dup(best));
    if (copy.IsEmpty()) throw DuplicateX509_CRL_Failed();
    return copy;
}

AutoX509_CRLStack X509RevocationStore::GetRevocationStack() const {
    AccessLocker locker(m_lock);
    AutoX509_CRLStack copy = CreateX509_CRLStack();
    for (int i = 0; i < m_crls.Count(); ++i) {
        // Pushing takes no reference of its own, so one is added first for the returned stack and
        // given back if the push fails. The CRLs themselves are shared with the store, not
        // duplicated.
        X509_CRL_up_ref(m_crls.At(i));
        if (sk_X509_CRL_push(copy, m_crls.At(i)) == 0) {
            X509_CRL_free(m_crls.At(i));
            throw AddX509_CRLFailed();
        }
    }
    return copy;
}

size_t X509RevocationStore::Count() const {
    AccessLocker locker(m_lock);
    return static_cast<size_t>(m_crls.Count());
}

bool X509RevocationStore::IsEmpty() const {
    AccessLocker locker(m_lock);
    return m_keyed.empty() && m_unkeyed.empty();
}

void X509RevocationStore::Clear() {
    AccessLocker locker(m_lock);
    m_indirect.clear();
    m_keyed.clear();
    m_unkeyed.clear();
    m_nameIndexStale = true;
    m_bytes = 0;
    // Replaced last, because this frees the CRLs that the entries cleared above pointed into.
    m_crls = CreateX509_CRLStack();
}

unsigned long X509RevocationStore::WrittenSizeBound() const {
    AccessLocker locker(m_lock);
    return X509_CRLStackWrittenSizeBound(m_crls);
}

void X509RevocationStore::Write(Buffer& buffer) const {
    AccessLocker locker(m_lock);
    WriteX509_CRLStack(buffer, m_crls);
}

// Replaces the whole content with the lists in the buffer. They come in without a signer key, so
// SignedBy verifies each signature when a query first needs it.
void X509RevocationStore::Read(ConstBuffer& buffer) {
    AccessLocker locker(m_lock);
    // Clear takes m_lock again on the same thread, so the lock has to be re-entrant. An exhausted
    // buffer leaves the store empty.
    Clear();
    if (buffer.Exhausted()) return;
    // Declared before the guard, so it still exists when the guard empties it at the end of the
    // scope, also when ReadX509_CRLStack throws.
    AutoX509_CRLStack read = CreateX509_CRLStack();
    // The lists read before a failure are kept all the same.
    ScopeExit takeInWhatWasRead([&] {
        while (read.Count() > 0) Insert(AutoX509_CRL(sk_X509_CRL_shift(read)), std::string());
        // Runs after all insertions, so if the limits are exceeded, the lists that came first in
        // the buffer go first.
        EnforceBounds();
    });
    ReadX509_CRLStack(buffer, read);
}

// Expects the signer first and each issuer right after its subject. A chain of three checks
// certificate 0 against 1 and 1 against 2; the last has no issuer here and is not checked. A null
// chain or a single certificate gives false.
bool IsRevoked(STACK_OF(X509) * chain, const X509RevocationStore& store) {
    const int count = chain ? sk_X509_num(chain) : 0;
    for (int i = 1; i < count; ++i) {
        if (store.IsRevoked(sk_X509_value(chain, i - 1), sk_X509_value(chain, i))) return true;
    }
    return false;
}

// Walks the same pairs, but the first revoked certificate ends the walk with CertificateRevoked.
void CheckRevocation(STACK_OF(X509) * chain, const X509RevocationStore& store) {
    const int count = chain ? sk_X509_num(chain) : 0;
    for (int i = 1; i < count; ++i) store.CheckRevocation(sk_X509_value(chain, i - 1), sk_X509_value(chain, i));
}

bool IsIndirectlyRevoked(STACK_OF(X509) * chain, const IndirectRevocationPolicy& policy,
                         const X509RevocationStore& store) {
    const int count = chain ? sk_X509_num(chain) : 0;
    // Starts at 0 and covers the last certificate too, since an indirect revocation is looked up
    // by the certificate's issuer name and needs no issuer from the chain.
    for (int i = 0; i < count; ++i) {
        if (store.IsIndirectlyRevoked(sk_X509_value(chain, i), policy)) return true;
    }
    return false;
}

void CheckIndirectRevocation(STACK_OF(X509) * chain, const IndirectRevocationPolicy& policy,
                             const X509RevocationStore& store) {
    const int count = chain ? sk_X509_num(chain) : 0;
    for (int i = 0; i < count; ++i) store.CheckIndirectRevocation(sk_X509_value(chain, i), policy);
}

// Offers each CRL of a SignedData to the store, where Add decides on each by itself; any other
// PKCS#7 type is ignored.
void StoreRevocations(PKCS7* signedData, STACK_OF(X509) * certificates, X509RevocationStore& store,
                      bool searchCarried) {
    if (!signedData || !PKCS7_type_is_signed(signedData) || !signedData->d.sign) return;
    STACK_OF(X509_CRL)* crls = signedData->d.sign->crl;
    // For a missing CRL stack the count is -1, so the loop does not run.
    for (int i = 0; i < sk_X509_CRL_num(crls); ++i) store.Add(sk_X509_CRL_value(crls, i), certificates, searchCarried);
}

void LoadRevocations(const FileLocation& file, X509RevocationStore& store) {
    // A missing file is no error and leaves the store as it was, whereas an existing one replaces
    // the content through Read.
    if (access(file.FullPathName(), F_OK) != 0) return;
    FileReadingPath path(file);
    const uint64_t length = path.Length();
    // Refuses files of 4 GiB and more before memory for them is allocated.
    if (length >= (uint64_t(1) << 32)) throw RevocationStoreTooLarge();
    std::string bytes(static_cast<size_t>(length), '\0');
    FileReader reader(path, 0);
    reader >> Data(reinterpret_cast<byte*>(bytes.data()), reinterpret_cast<byte*>(bytes.data()) + bytes.size());
    ConstBuffer buffer{ConstData(bytes)};
    store.Read(buffer);
}

void StoreRevocations(const FileLocation& file, X509RevocationStore& store) {
    // An empty store writes nothing, so a file from an earlier run stays as it is.
    if (store.IsEmpty()) return;
    const unsigned long size = store.WrittenSizeBound();
    if (size == 0) return;
    // The size is an upper bound; only the part that Write filled goes to the file, through
    // buffer.Used().
    std::string bytes(size, '\0');
    Buffer buffer(Data(reinterpret_cast<byte*>(bytes.data()), reinterpret_cast<byte*>(bytes.data()) + bytes.size()));
    store.Write(buffer);
    const std::string temporary = std::string(file.FullPathName()) + ".tmp";
    FileReplacement replacement;
    // The bytes go under a name beside the target, the full path with ".tmp" added, and Commit
    // comes only after they are all written.
    replacement.Begin(file, FileLocation(temporary.c_str()));
    replacement << buffer.Used();
    replacement.Commit();
}
