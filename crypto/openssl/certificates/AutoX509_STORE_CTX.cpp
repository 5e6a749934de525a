/*
 * Ties one OpenSSL verification context to a scope: the constructor allocates and initialises it,
 * VerifyCertificates runs the check and throws on refusal, and TakeVerifiedChain hands out the
 * chain that was built. A caller's own issued-by test reaches the context by way of the store.
 */
#include "crypto/openssl/certificates/AutoX509_STORE_CTX.h"

#include "crypto/openssl/OpenSSLError.h"
#include "crypto/openssl/certificates/X509VerifyError.h"

namespace {

// Puts the store's own issued-by test back when the initialisation is done,
// also when it fails.
class CheckIssuedOverride {
public:
    CheckIssuedOverride(X509_STORE* store, X509_STORE_CTX_check_issued_fn checkIssued)
        : m_store(checkIssued ? store : nullptr), m_saved(store ? X509_STORE_get_check_issued(store) : nullptr) {
        if (m_store) X509_STORE_set_check_issued(m_store, checkIssued);
    }
    ~CheckIssuedOverride() {
        if (m_store) X509_STORE_set_check_issued(m_store, m_saved);
    }
    CheckIssuedOverride(const CheckIssuedOverride&) = delete;
    CheckIssuedOverride& operator=(const CheckIssuedOverride&) = delete;

private:
    X509_STORE* m_store;
    X509_STORE_CTX_check_issued_fn m_saved;
};

}  // namespace

AutoX509_STORE_CTX::AutoX509_STORE_CTX(X509_STORE* store, X509* target, STACK_OF(X509) * untrusted,
                                       X509_STORE_CTX_check_issued_fn checkIssued)
    : m_context(X509_STORE_CTX_new()) {
    if (!m_context) throw X509_STORE_CTX_init_Failed();
    // X509_STORE_CTX_init copies the issued-by test from the store into the context, so the
    // override must stand before that call and is no longer needed after it.
    const CheckIssuedOverride override(store, checkIssued);
    if (X509_STORE_CTX_init(m_context, store, target, untrusted) == 0) {
        // The destructor does not run when the constructor throws, so the context is freed here.
        X509_STORE_CTX_free(m_context);
        throw X509_STORE_CTX_init_Failed();
    }
}

AutoX509_STORE_CTX::~AutoX509_STORE_CTX() {
    X509_STORE_CTX_cleanup(m_context);
    X509_STORE_CTX_free(m_context);
}

AutoX509Stack AutoX509_STORE_CTX::TakeVerifiedChain() const {
    STACK_OF(X509)* chain = X509_STORE_CTX_get1_chain(m_context);
    return chain ? AutoX509Stack(chain) : CreateX509Stack();
}

int AutoX509_STORE_CTX::IgnoreTimeErrorsWhenVerifying(int ok, X509_STORE_CTX* context) {
    if (ok != 0) return 1;
    const int error = X509_STORE_CTX_get_error(context);
    return error == X509_V_ERR_CERT_NOT_YET_VALID || error == X509_V_ERR_CERT_HAS_EXPIRED ? 1 : 0;
}

void VerifyCertificates(X509_STORE_CTX* context) {
    // The result decides, not the stored error: a time error that the callback let pass can remain
    // in the context after success.
    if (X509_verify_cert(context) > 0) return;
    ThrowX509VerifyError(X509_STORE_CTX_get_error(context));
}
