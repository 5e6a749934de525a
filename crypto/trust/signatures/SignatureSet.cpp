/*
 * Holds detached PKCS#7 signatures and brings them to a verdict in stages. VerifySigners records
 * the certificates whose signatures verify, AuthorizeSigners puts those records to a policy and
 * keeps the accepted chains, and ThrowAuthorizationError turns the outcome into an exception.
 * Failures of single signers are recorded instead of thrown, so one bad signer does not hide a
 * good one. The signer records borrow pointers into the signatures, merged lists and contextual
 * stack that the set owns, which is why copying a set has to map every record to the copy's own
 * objects.
 */
#include "crypto/trust/signatures/SignatureSet.h"

#include <openssl/err.h>
#include <openssl/objects.h>

#include <utility>
#include <vector>

#include "crypto/openssl/certificates/X509VerifyError.h"
#include "crypto/trust/signatures/MapSignerInfoFailed.h"
#include "crypto/trust/signatures/MapSupportListFailed.h"
#include "crypto/trust/signatures/X509RevocationStore.h"
#include "foundation/errors/DebuggableException.h"

NoAuthorizedSignature::NoAuthorizedSignature(AutoPtr<CaughtException> cause) : m_cause(cause.Release()) {}

NoAuthorizedSignature::NoAuthorizedSignature(const NoAuthorizedSignature& other)
    : DebuggableException(other), m_cause(other.m_cause) {}

// The text is built on the first call and kept in the exception, so the returned pointer lasts as
// long as the exception does. The copy constructor does not take m_text over; a copy builds its
// own.
const char* NoAuthorizedSignature::what() const noexcept {
    if (!m_text.empty()) return m_text.c_str();
    m_text = ClassName();
    if (m_cause) m_text += std::string(" (") + m_cause->What() + ")";
    return m_text.c_str();
}

namespace {

// The certificates a SignedData carries; null when it carries none. Add
// keeps only SignedData, so the union holds a PKCS7_SIGNED.
STACK_OF(X509) * OwnCertificates(PKCS7* signature) { return signature->d.sign->cert; }

// The DER of a signer info; empty when it cannot be encoded.
std::vector<unsigned char> Encoding(PKCS7_SIGNER_INFO* info) {
    const int length = info ? i2d_PKCS7_SIGNER_INFO(info, nullptr) : 0;
    if (length <= 0) return {};
    std::vector<unsigned char> der(static_cast<size_t>(length));
    // i2d moves the pointer it is given past the bytes written, so it gets a separate cursor.
    unsigned char* cursor = der.data();
    if (i2d_PKCS7_SIGNER_INFO(info, &cursor) != length) return {};
    return der;
}

// The signer infos are a SET OF: a duplicate made through the encoding comes
// back sorted by encoding, while the original keeps the order it was read or
// built in. Records are mapped by position, so the copy takes the original's
// order again, each signer info found by its encoding. A duplicate decoded
// from the original's own encoding always has the equals; were one missing,
// the duplicate's order would be left as it came.
void KeepSignerOrder(PKCS7* original, PKCS7* copy) {
    STACK_OF(PKCS7_SIGNER_INFO)* wanted = PKCS7_get_signer_info(original);
    STACK_OF(PKCS7_SIGNER_INFO)* infos = PKCS7_get_signer_info(copy);
    const int count = sk_PKCS7_SIGNER_INFO_num(infos);
    if (count < 2 || sk_PKCS7_SIGNER_INFO_num(wanted) != count) return;
    std::vector<std::vector<unsigned char>> encodings;
    for (int k = 0; k < count; ++k) encodings.push_back(Encoding(sk_PKCS7_SIGNER_INFO_value(infos, k)));
    // Marks the copies already used, so that equal encodings still map one to one. With originals
    // B, A, A and a copy sorted as A, A, B, the search finds 2, then 0, then skips the taken 0 and
    // finds 1.
    std::vector<bool> taken(static_cast<size_t>(count), false);
    std::vector<PKCS7_SIGNER_INFO*> ordered;
    for (int j = 0; j < count; ++j) {
        const std::vector<unsigned char> encoding = Encoding(sk_PKCS7_SIGNER_INFO_value(wanted, j));
        int found = 0;
        while (found < count && (taken[found] || encoding.empty() || encodings[found] != encoding)) ++found;
        if (found == count) return;
        taken[found] = true;
        ordered.push_back(sk_PKCS7_SIGNER_INFO_value(infos, found));
    }
    // Runs only after every original found its counterpart. Each pointer is in ordered exactly
    // once, so the stack still owns the same signer infos and none is lost or held twice.
    for (int j = 0; j < count; ++j) sk_PKCS7_SIGNER_INFO_set(infos, j, ordered[j]);
}

AutoPKCS7 DuplicateSignature(PKCS7* signature) {
    AutoPKCS7 copy = DuplicatePKCS7(signature);
    KeepSignerOrder(signature, copy);
    return copy;
}

// A null stack stays null.
AutoX509Stack DuplicateStack(const AutoX509Stack& stack) {
    if (stack.IsEmpty()) return AutoX509Stack();
    return DuplicateX509Stack(stack);
}

std::vector<AutoX509Stack> DuplicateStacks(const std::vector<AutoX509Stack>& stacks) {
    std::vector<AutoX509Stack> copies;
    copies.reserve(stacks.size());
    for (const AutoX509Stack& stack : stacks) copies.push_back(DuplicateStack(stack));
    return copies;
}

// The position of the certificate in the stack; -1 when absent.
int PositionOf(STACK_OF(X509) * stack, const X509* certificate) {
    for (int i = 0; i < sk_X509_num(stack); ++i) {
        if (sk_X509_value(stack, i) == certificate) return i;
    }
    return -1;
}

}  // namespace

PKCS7SignatureSet::PKCS7SignatureSet(const PKCS7SignatureSet& other)
    : m_contextual(DuplicateStack(other.m_contextual)),
      m_merged(DuplicateStacks(other.m_merged)),
      m_chains(DuplicateStacks(other.m_chains)) {
    // The signatures and lists have to be in place before the signers, because the mapping below
    // looks them up in this set by their position in the other. The recorded error is not copied.
    m_signatures.reserve(other.m_signatures.size());
    for (const AutoPKCS7& signature : other.m_signatures) m_signatures.push_back(DuplicateSignature(signature));
    m_signers.reserve(other.m_signers.size());
    for (const X509Signer& signer : other.m_signers) {
        X509* certificate = signer.certificate;
        // Called before the record is put together, since it may replace certificate with the
        // copied signature's own.
        STACK_OF(X509)* supporting = CopiedSupporting(other, signer, certificate);
        m_signers.push_back({certificate, supporting, CopiedSignerInfo(other, signer.signerInfo)});
    }
}

PKCS7SignatureSet& PKCS7SignatureSet::operator=(const PKCS7SignatureSet& other) {
    if (this == &other) return *this;
    // Everything that can fail happens here, so a throw leaves this set as it was.
    PKCS7SignatureSet copy(other);
    // What the set held goes with the copy's end; the recorded error stays.
    ExchangeContents(copy);
    return *this;
}

// The signer records must change sides together with the stacks and signatures they point into.
// The swap moves owners only, so the borrowed pointers stay valid.
void PKCS7SignatureSet::ExchangeContents(PKCS7SignatureSet& other) noexcept {
    std::swap(m_signatures, other.m_signatures);
    std::swap(m_contextual, other.m_contextual);
    std::swap(m_merged, other.m_merged);
    std::swap(m_signers, other.m_signers);
    std::swap(m_chains, other.m_chains);
}

// The merged lists and the contextual certificates hold references of their
// own, so a certificate found through one lives on in the copy's list at the
// same place and the record keeps it. A signature's own certificates die with
// the original signature: both the list and the certificate become the
// copied signature's.
STACK_OF(X509) * PKCS7SignatureSet::CopiedSupporting(const PKCS7SignatureSet& original, const X509Signer& signer,
                                                      X509*& certificate) const {
    if (!signer.supporting) return nullptr;
    for (size_t k = 0; k < original.m_merged.size(); ++k) {
        if (original.m_merged[k].Get() == signer.supporting) return m_merged[k];
    }
    // Lists are recognized by address, not by content. The certificate is then carried over by
    // position: the second in the original's list, position 1, becomes the second in the copy's.
    // Unlike the signer infos, this list is encoded in its stored order, so it needs no
    // reordering.
    for (size_t i = 0; i < original.m_signatures.size(); ++i) {
        if (OwnCertificates(original.m_signatures[i]) != signer.supporting) continue;
        STACK_OF(X509)* own = OwnCertificates(m_signatures[i]);
        const int position = PositionOf(signer.supporting, signer.certificate);
        if (position >= 0) certificate = sk_X509_value(own, position);
        return own;
    }
    // A signature without certificates is verified against the contextual
    // ones alone.
    if (original.m_contextual.Get() == signer.supporting) return m_contextual;
    throw MapSupportListFailed();
}

// The link between the two sets is the pair of positions: signer info j of signature i there is
// signer info j of signature i here. This holds only because DuplicateSignature restores the
// signer order.
PKCS7_SIGNER_INFO* PKCS7SignatureSet::CopiedSignerInfo(const PKCS7SignatureSet& original,
                                                       const PKCS7_SIGNER_INFO* info) const {
    if (!info) throw MapSignerInfoFailed();
    for (size_t i = 0; i < original.m_signatures.size(); ++i) {
        STACK_OF(PKCS7_SIGNER_INFO)* infos = PKCS7_get_signer_info(original.m_signatures[i]);
        for (int j = 0; j < sk_PKCS7_SIGNER_INFO_num(infos); ++j) {
            if (sk_PKCS7_SIGNER_INFO_value(infos, j) != info) continue;
            STACK_OF(PKCS7_SIGNER_INFO)* copied = PKCS7_get_signer_info(m_signatures[i]);
            PKCS7_SIGNER_INFO* counterpart =
                j < sk_PKCS7_SIGNER_INFO_num(copied) ? sk_PKCS7_SIGNER_INFO_value(copied, j) : nullptr;
            if (!counterpart) throw MapSignerInfoFailed();
            return counterpart;
        }
    }
    throw MapSignerInfoFailed();
}

// The chains and signer records go before the lists and signatures that the records borrow from.
// The contextual certificates and the recorded error stay.
void PKCS7SignatureSet::Clear() {
    m_chains.clear();
    m_signers.clear();
    m_merged.clear();
    m_signatures.clear();
}

void PKCS7SignatureSet::Add(AutoPKCS7 signature) {
    if (signature.IsEmpty() || OBJ_obj2nid(signature.Get()->type) != NID_pkcs7_signed) return;
    // OpenSSL answers 0 when the SignedData carries its content inside. Such a signature is
    // dropped silently, since VerifySigners works from digests supplied by its caller.
    if (PKCS7_ctrl(signature, PKCS7_OP_GET_DETACHED_SIGNATURE, 0, nullptr) == 0) return;
    m_signatures.push_back(std::move(signature));
}

void PKCS7SignatureSet::AddContextualCertificates(STACK_OF(X509) * certificates) {
    if (!certificates || sk_X509_num(certificates) == 0) return;
    // Created only when there is something to add, so an empty m_contextual tells Supporting that
    // there is nothing to merge.
    if (m_contextual.IsEmpty()) m_contextual = CreateX509Stack();
    PushX509(m_contextual, certificates);
}

// A signer record may have this very stack as its supporting list, so clear it before
// VerifySigners or once the records are no longer needed.
void PKCS7SignatureSet::ClearContextualCertificates() { m_contextual = AutoX509Stack(); }

// Must be called inside a catch handler. A later failure replaces an earlier one, so the last is
// reported.
void PKCS7SignatureSet::Record() { m_error = CopyCurrentException(); }

STACK_OF(X509) * PKCS7SignatureSet::Supporting(PKCS7* signature) {
    STACK_OF(X509)* own = signature->d.sign->cert;
    if (!own || sk_X509_num(own) == 0) return m_contextual;
    if (m_contextual.IsEmpty()) return own;
    // The signature's own certificates come first and are therefore tried first. The merged list
    // is stored in m_merged because the signer record keeps only a bare pointer to it.
    AutoX509Stack merged = DuplicateX509Stack(own);
    PushX509(merged, m_contextual);
    m_merged.push_back(std::move(merged));
    return m_merged.back();
}

void PKCS7SignatureSet::VerifySigners(HashSet& digests) {
    m_signers.clear();
    for (AutoPKCS7& signature : m_signatures) {
        STACK_OF(PKCS7_SIGNER_INFO)* infos = PKCS7_get_signer_info(signature);
        for (int i = 0; i < sk_PKCS7_SIGNER_INFO_num(infos); ++i) {
            PKCS7_SIGNER_INFO* info = sk_PKCS7_SIGNER_INFO_value(infos, i);
            if (!info) continue;
            STACK_OF(X509)* supporting = Supporting(signature);
            // The search does not stop at the first match. Every matching certificate is tried,
            // and one is recorded only when SignatureVerify returns without throwing.
            for (int c = 0; c < (supporting ? sk_X509_num(supporting) : 0); ++c) {
                X509* certificate = sk_X509_value(supporting, c);
                if (!Matches(info, certificate)) continue;
                try {
                    const X509_ALGOR* algorithm = nullptr;
                    PKCS7_SIGNER_INFO_get0_algs(info, nullptr, const_cast<X509_ALGOR**>(&algorithm), nullptr);
                    const int nid = algorithm ? OBJ_obj2nid(algorithm->algorithm) : NID_undef;
                    OpenSSLHash* digest = nid == NID_md5 ? digests.MD5() : nid == NID_sha1 ? digests.SHA1() : nullptr;
                    // An algorithm other than MD5 or SHA-1 gives no digest, and the certificate is
                    // passed over without a recorded error. If nothing else was recorded either,
                    // ThrowAuthorizationError later reports NoVerifiedSignature.
                    if (!digest || !digest->Bio()) continue;
                    SignatureVerify(digest->Bio(), signature, info, certificate);
                    m_signers.push_back({certificate, supporting, info});
                } catch (const DebuggableException&) {
                    Record();
                } catch (const X509VerifyGenericError&) {
                    Record();
                }
            }
        }
    }
    // Failed attempts may leave entries in OpenSSL's error queue for this thread, where later code
    // could take them for its own.
    ERR_clear_error();
}

void PKCS7SignatureSet::AuthorizeSigners(const PKCS7SignaturePolicy& policy) {
    m_chains.clear();
    for (const X509Signer& signer : m_signers) {
        try {
            AutoX509Stack chain = policy.AuthorizeSigner(signer);
            // Chains are not aligned with signers: if the second of three signers is refused,
            // m_chains holds two entries and entry 1 belongs to signer 2.
            if (!chain.IsEmpty()) m_chains.push_back(std::move(chain));
        } catch (const DebuggableException&) {
            Record();
        } catch (const X509VerifyGenericError&) {
            Record();
        }
    }
    if (m_chains.empty()) return;
    // Only lists signed by a certificate of an accepted chain come in.
    AutoX509Stack signers = CreateX509Stack();
    for (const AutoX509Stack& chain : m_chains) PushX509(signers, chain);
    // Every signature's lists are offered, even when its own signer was refused. The chains
    // accepted above are not checked again afterwards, and a failure here is recorded without
    // withdrawing them.
    for (AutoPKCS7& signature : m_signatures) {
        try {
            StoreRevocations(signature, signers, X509RevocationStore::The(), false);
        } catch (const DebuggableException&) {
            Record();
        } catch (const X509VerifyGenericError&) {
            Record();
        }
    }
}

void PKCS7SignatureSet::ThrowAuthorizationError() {
    if (!m_signers.empty() && !m_chains.empty()) return;
    // A recorded failure takes precedence even when no signer verified, so NoVerifiedSignature
    // means that no error was recorded. The exception takes the cause over from the set.
    if (m_error) throw NoAuthorizedSignature(std::move(m_error));
    if (m_signers.empty()) throw NoVerifiedSignature();
    throw NoAuthorizedSignature();
}

SignatureSet::SignatureSet(const SignatureSet& other) : PKCS7SignatureSet(other) {}

SignatureSet& SignatureSet::operator=(const SignatureSet& other) {
    PKCS7SignatureSet::operator=(other);
    return *this;
}

void SignatureSet::AuthorizeSigners(const SignatureAcceptancePolicy& policy) {
    // SignatureAcceptancePolicy is a virtual base, from which static_cast cannot convert down. A
    // policy of another kind leaves the set unchanged and raises no error.
    const auto* pkcs7 = dynamic_cast<const PKCS7SignaturePolicy*>(&policy);
    if (pkcs7) PKCS7SignatureSet::AuthorizeSigners(*pkcs7);
}
