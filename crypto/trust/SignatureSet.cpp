/*
 * Gathers detached PKCS#7 signatures, checks their signers against digests already taken of the
 * content, and asks a policy which of those signers to accept. The calls build on each other: Add
 * fills the signatures, VerifySigners derives the signers, AuthorizeSigners derives the chains,
 * and ThrowAuthorizationError reads the outcome. A failure of one signer is recorded instead of
 * thrown, so the remaining signers still get their turn.
 */
#include "crypto/trust/SignatureSet.h"

#include <openssl/err.h>
#include <openssl/objects.h>

#include "crypto/openssl/X509VerifyError.h"
#include "crypto/trust/X509RevocationStore.h"
#include "foundation/errors/DebuggableException.h"

NoAuthorizedSignature::NoAuthorizedSignature(AutoPtr<CaughtException> cause) : m_cause(cause.Release()) {}

// The text cached by what() is not copied; the copy builds its own when asked.
NoAuthorizedSignature::NoAuthorizedSignature(const NoAuthorizedSignature& other)
    : DebuggableException(other), m_cause(other.m_cause) {}

const char* NoAuthorizedSignature::what() const noexcept {
    // The text is built once and kept in the object, because the returned pointer must stay valid
    // after the call.
    if (!m_text.empty()) return m_text.c_str();
    m_text = ClassName();
    if (m_cause) m_text += std::string(" (") + m_cause->What() + ")";
    return m_text.c_str();
}

// Chains, signers and merged stacks go before the signatures, since signers refer to certificates
// and signer infos held there. Contextual certificates stay; they have their own clearing method.
void PKCS7SignatureSet::Clear() {
    m_chains.clear();
    m_signers.clear();
    m_merged.clear();
    m_signatures.clear();
}

void PKCS7SignatureSet::Add(AutoPKCS7 signature) {
    // The type test must come first: Supporting reads d.sign, which is the valid union member only
    // for signed data.
    if (signature.IsEmpty() || OBJ_obj2nid(signature.Get()->type) != NID_pkcs7_signed) return;
    // OpenSSL answers 0 here when the content is embedded in the signature; such a signature is
    // dropped without an error.
    if (PKCS7_ctrl(signature, PKCS7_OP_GET_DETACHED_SIGNATURE, 0, nullptr) == 0) return;
    m_signatures.push_back(std::move(signature));
}

void PKCS7SignatureSet::AddContextualCertificates(STACK_OF(X509) * certificates) {
    if (!certificates || sk_X509_num(certificates) == 0) return;
    if (m_contextual.IsEmpty()) m_contextual = CreateX509Stack();
    PushX509(m_contextual, certificates);
}

void PKCS7SignatureSet::ClearContextualCertificates() { m_contextual = AutoX509Stack(); }

// Must run inside a catch block, as it copies the exception being handled. Each call replaces the
// last, so the latest failure is the one reported.
void PKCS7SignatureSet::Record() { m_error = CopyCurrentException(); }

// Picks the certificates a signer may be looked up in: the signature's own, the contextual ones,
// or both. The signature's own stack is duplicated before merging, so it is left unchanged, and
// the merged stack is kept in m_merged because signers hold on to it after this returns.
STACK_OF(X509) * PKCS7SignatureSet::Supporting(PKCS7* signature) {
    STACK_OF(X509)* own = signature->d.sign->cert;
    if (!own || sk_X509_num(own) == 0) return m_contextual;
    if (m_contextual.IsEmpty()) return own;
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
            for (int c = 0; c < (supporting ? sk_X509_num(supporting) : 0); ++c) {
                X509* certificate = sk_X509_value(supporting, c);
                // There is no stop at the first match: if two certificates match one signer info,
                // both are tried and each success adds a signer.
                if (!Matches(info, certificate)) continue;
                try {
                    const X509_ALGOR* algorithm = nullptr;
                    PKCS7_SIGNER_INFO_get0_algs(info, nullptr, const_cast<X509_ALGOR**>(&algorithm), nullptr);
                    const int nid = algorithm ? OBJ_obj2nid(algorithm->algorithm) : NID_undef;
                    // A digest algorithm other than MD5 or SHA-1, or a digest without a BIO, skips
                    // the certificate and records nothing.
                    OpenSSLHash* digest = nid == NID_md5 ? digests.MD5() : nid == NID_sha1 ? digests.SHA1() : nullptr;
                    if (!digest || !digest->Bio()) continue;
                    SignatureVerify(digest->Bio(), signature, info, certificate);
                    // Reached only when SignatureVerify did not throw, so m_signers holds verified
                    // signers only.
                    m_signers.push_back({certificate, supporting, info});
                } catch (const DebuggableException&) {
                    Record();
                } catch (const X509VerifyGenericError&) {
                    Record();
                }
            }
        }
    }
    // OpenSSL's error queue belongs to the thread; entries left by failed attempts could be taken
    // for errors of a later call.
    ERR_clear_error();
}

void PKCS7SignatureSet::AuthorizeSigners(const PKCS7SignaturePolicy& policy) {
    m_chains.clear();
    for (const X509Signer& signer : m_signers) {
        try {
            AutoX509Stack chain = policy.AuthorizeSigner(signer);
            // An empty chain is a refusal without an exception, so it leaves no recorded error.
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
    // Success is decided before m_error is looked at: with two signers, one refused and one
    // accepted, the recorded refusal is not thrown.
    if (!m_signers.empty() && !m_chains.empty()) return;
    if (m_error) throw NoAuthorizedSignature(std::move(m_error));
    if (m_signers.empty()) throw NoVerifiedSignature();
    throw NoAuthorizedSignature();
}

void SignatureSet::AuthorizeSigners(const SignatureAcceptancePolicy& policy) {
    // A policy of another kind gives null here, and the call then changes nothing.
    const auto* pkcs7 = dynamic_cast<const PKCS7SignaturePolicy*>(&policy);
    if (pkcs7) PKCS7SignatureSet::AuthorizeSigners(*pkcs7);
}
