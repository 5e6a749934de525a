/*
 * Takes one signer through a fixed sequence of steps, each refusing by an exception, and returns
 * the chain only when none did. Derived policies fill the trusted store and override steps. The
 * tolerance for time errors lives in the store's verify callback, not in a member of the policy.
 */
#include "crypto/trust/signatures/PKCS7SignaturePolicy.h"

#include "crypto/openssl/certificates/AutoX509_STORE_CTX.h"
#include "crypto/trust/signatures/X509RevocationStore.h"

namespace {

// S/MIME signing (X509_PURPOSE_SMIME_SIGN).
constexpr int cSMIMESigningPurpose = 4;

}  // namespace

PKCS7SignaturePolicy::PKCS7SignaturePolicy() : m_trusted(NewX509_STORE()) {}

PKCS7SignaturePolicy::PKCS7SignaturePolicy(const PKCS7SignaturePolicy& other)
    : SignatureAcceptancePolicy(other), m_trusted(DuplicateX509_STORE(other.m_trusted)) {}

PKCS7SignaturePolicy& PKCS7SignaturePolicy::operator=(const PKCS7SignaturePolicy& other) {
    if (this == &other) return *this;
    // The duplicate is made before the old store is replaced, so a throw while duplicating leaves
    // this policy's trust unchanged.
    m_trusted = DuplicateX509_STORE(other.m_trusted);
    return *this;
}

void PKCS7SignaturePolicy::IgnoreTimeErrors() {
    X509_STORE_set_verify_cb(m_trusted, &AutoX509_STORE_CTX::IgnoreTimeErrorsWhenVerifying);
}

void PKCS7SignaturePolicy::ClearTrustedCertificates() {
    // Read before the store is replaced; otherwise an earlier IgnoreTimeErrors would be lost with
    // the old store.
    X509_STORE_CTX_verify_cb callback = X509_STORE_get_verify_cb(m_trusted);
    m_trusted = NewX509_STORE();
    X509_STORE_set_verify_cb(m_trusted, callback);
}

void PKCS7SignaturePolicy::AddTrustedCertificate(X509* certificate) {
    if (!certificate || X509_STOREContains(m_trusted, certificate)) return;
    AddToX509_STORE(m_trusted, certificate);
}

AutoX509Stack PKCS7SignaturePolicy::AuthorizeSigner(const X509Signer& signer) const {
    CheckIntent(signer.signerInfo);
    AutoX509Stack chain = BuildCertificateChain(m_trusted, signer);
    CheckRevocation(chain, X509RevocationStore::The());
    // The parameter only borrows the chain, which this function keeps alive until the call is
    // over.
    CheckAuthorization({signer.certificate, signer.supporting, signer.signerInfo, chain});
    return chain;
}

AutoX509Stack PKCS7SignaturePolicy::BuildCertificateChain(X509_STORE* store, const X509Signer& signer) const {
    return BuildVerifiedChain(store, signer.certificate, signer.supporting, cSMIMESigningPurpose);
}

void PKCS7SignaturePolicy::CheckIntent(PKCS7_SIGNER_INFO*) const {}
