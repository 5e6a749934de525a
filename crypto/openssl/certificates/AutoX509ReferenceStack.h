// AutoX509ReferenceStack: the owner of a stack of certificates that does not
// own them: freeing it frees the stack alone, and the certificates belong to
// whoever held them before (a PKCS#7 object, a store). Used by one thread at
// a time.
#pragma once

#include <openssl/x509.h>

#include "crypto/openssl/OpenSSLOwner.h"

namespace openssl_owner_detail {
inline void FreeX509ReferenceStack(STACK_OF(X509) * stack) { sk_X509_free(stack); }
}  // namespace openssl_owner_detail

class AutoX509ReferenceStack : public OpenSSLOwner<STACK_OF(X509), &openssl_owner_detail::FreeX509ReferenceStack> {
public:
    using OpenSSLOwner::OpenSSLOwner;
    static void DisposeX509ReferenceStack(STACK_OF(X509) * stack) { Dispose(stack); }
    // The number of certificates; 0 for an empty owner.
    int Count() const { return IsEmpty() ? 0 : sk_X509_num(Get()); }
    // The certificate at the index (0 to Count() - 1), not owned.
    X509* At(int index) const { return sk_X509_value(Get(), index); }
};

// A new empty stack. Throws CreateX509ReferenceStackFailed.
AutoX509ReferenceStack CreateX509ReferenceStack();
