// AutoX509_STORE_CTX: one chain-verification context for the length of a
// scope, and the verification that turns OpenSSL's verdict into the
// X509VerifyError family. The store, target and untrusted stack belong to
// the caller and must outlive the context. One thread.
#pragma once

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include "crypto/openssl/certificates/AutoX509Stack.h"

class AutoX509_STORE_CTX {
public:
    // X509_STORE_CTX_init for the store, target and untrusted stack (null
    // allowed). A checkIssued given is the context's issued-by test in place
    // of the store's (see AutoX509_STORE.h). Throws X509_STORE_CTX_init_Failed.
    AutoX509_STORE_CTX(X509_STORE* store, X509* target, STACK_OF(X509) * untrusted,
                       X509_STORE_CTX_check_issued_fn checkIssued = nullptr);
    ~AutoX509_STORE_CTX();
    AutoX509_STORE_CTX(const AutoX509_STORE_CTX&) = delete;
    AutoX509_STORE_CTX& operator=(const AutoX509_STORE_CTX&) = delete;

    operator X509_STORE_CTX*() const { return m_context; }  // NOLINT: for OpenSSL calls

    // The chain the context built, target first, with references of its
    // own (the context keeps and frees its own); empty when none was built.
    AutoX509Stack TakeVerifiedChain() const;

    // A verify callback that lets validity-period errors pass: 1 when ok is
    // not 0 or the context's error is 9 (not yet valid) or 10 (expired),
    // wherever the certificate stands in the chain; else 0.
    static int IgnoreTimeErrorsWhenVerifying(int ok, X509_STORE_CTX* context);

private:
    X509_STORE_CTX* m_context;
};

// X509_verify_cert; a result above 0 returns. Otherwise throws
// ThrowX509VerifyError of the context's error code.
void VerifyCertificates(X509_STORE_CTX* context);
