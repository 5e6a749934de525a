// PKCS7SignaturePolicy: the base of every signature policy. It owns the
// store of trusted certificates, builds a signer's chain to one of them,
// checks every link against the revocation store and leaves to the concrete
// policy whether the chain may sign this content. SignatureAcceptancePolicy
// is the empty root callers pass policies as. A policy is used by one thread
// at a time.
#pragma once

#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include "crypto/openssl/certificates/AutoX509Stack.h"
#include "crypto/openssl/certificates/AutoX509_STORE.h"

class SignatureAcceptancePolicy {
public:
    virtual ~SignatureAcceptancePolicy() = default;
};

// One signer whose signature verified; nothing in it is owned (the set
// owns what it points to).
struct X509Signer {
    X509* certificate;
    STACK_OF(X509) * supporting;
    PKCS7_SIGNER_INFO* signerInfo;
};

// What CheckAuthorization sees of one signer: the chain runs from the
// signer's certificate to the trusted one, borrowed for the call.
struct PKCS7SignaturePolicyParameter {
    X509* certificate;
    STACK_OF(X509) * supporting;
    PKCS7_SIGNER_INFO* signerInfo;
    STACK_OF(X509) * chain;
};

class PKCS7SignaturePolicy : public virtual SignatureAcceptancePolicy {
public:
    // An empty trusted store. Throws NewX509_STORE_Failed.
    PKCS7SignaturePolicy();
    PKCS7SignaturePolicy(const PKCS7SignaturePolicy& other);
    PKCS7SignaturePolicy& operator=(const PKCS7SignaturePolicy& other);
    ~PKCS7SignaturePolicy() override = default;

    // Certificates expired or not yet valid pass chain building from now on.
    void IgnoreTimeErrors();
    // A new empty store that keeps the verify callback.
    void ClearTrustedCertificates();
    // Adds the certificate unless an equal one is held.
    void AddTrustedCertificate(X509* certificate);
    X509_STORE* TrustedStore() const { return m_trusted; }

    // CheckIntent, BuildCertificateChain, CheckRevocation against
    // X509RevocationStore::The(), CheckAuthorization; the accepted chain, or
    // the exception of the step that refused.
    AutoX509Stack AuthorizeSigner(const X509Signer& signer) const;

    // Throws NoTrustedCertificates and the X509VerifyError family.
    virtual AutoX509Stack BuildCertificateChain(X509_STORE* store, const X509Signer& signer) const;
    // Tests the signer's signed attributes; nothing here.
    virtual void CheckIntent(PKCS7_SIGNER_INFO* signerInfo) const;
    // Throws when the chain may not sign this content.
    virtual void CheckAuthorization(const PKCS7SignaturePolicyParameter& parameter) const = 0;

private:
    AutoX509_STORE m_trusted;
};
