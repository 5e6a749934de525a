// AutoX509_CRLStack: the owner of a stack of CRLs and of every CRL in it,
// with the functions that copy, fill, empty, write and read such stacks. A
// CRL put into the stack belongs to it; one taken out belongs to its new
// owner. The stored form ("__revocations") is the [1] SET OF of DERSetOf.h
// with DER CRLs as elements. Used by one thread at a time (the revocation
// store holds its lock around every call).
#pragma once

#include <openssl/x509.h>

#include "crypto/openssl/certificates/AutoX509_CRL.h"
#include "crypto/openssl/OpenSSLOwner.h"
#include "foundation/bytes/ConstData.h"

namespace openssl_owner_detail {
inline void FreeX509_CRLStack(STACK_OF(X509_CRL) * stack) { sk_X509_CRL_pop_free(stack, X509_CRL_free); }
}  // namespace openssl_owner_detail

class AutoX509_CRLStack : public OpenSSLOwner<STACK_OF(X509_CRL), &openssl_owner_detail::FreeX509_CRLStack> {
public:
    using OpenSSLOwner::OpenSSLOwner;
    // Frees every CRL, then the stack; null: nothing.
    static void DisposeX509_CRLStack(STACK_OF(X509_CRL) * stack) { Dispose(stack); }
    int Count() const { return IsEmpty() ? 0 : sk_X509_CRL_num(Get()); }
    // Borrowed.
    X509_CRL* At(int index) const { return sk_X509_CRL_value(Get(), index); }
};

// Throws CreateX509_CRLStackFailed.
AutoX509_CRLStack CreateX509_CRLStack();
// A deep copy of every list, in order; null gives an empty stack.
AutoX509_CRLStack DuplicateX509_CRLStack(STACK_OF(X509_CRL) * source);
// The exact length of the stored form: 0 for null, 2 for an empty stack.
unsigned long X509_CRLStackWrittenSizeBound(STACK_OF(X509_CRL) * stack);
// Writes the stored form at the cursor and moves it past; the stack keeps
// its order. Throws WriteX509_CRLStackFailed for a null stack or a list
// that cannot be encoded; a buffer shorter than the bound ends the program.
void WriteX509_CRLStack(Buffer& buffer, STACK_OF(X509_CRL) * stack);
// Appends each list of the stored form at the start of the span, in
// encoding order; the cursor does not move. Throws ReadX509_CRLStackFailed;
// the lists read before a damaged one stay appended.
void ReadX509_CRLStack(ConstBuffer& buffer, STACK_OF(X509_CRL) * stack);
// Pushes the list; on success the stack owns it, on failure it is freed
// with the argument. Throws AddX509_CRLFailed.
void AddX509_CRL(AutoX509_CRLStack& stack, AutoX509_CRL crl);
// Takes that very object (not an equal copy) out of the stack. Throws
// RemoveX509_CRLFailed when it is not there.
AutoX509_CRL RemoveX509_CRL(AutoX509_CRLStack& stack, X509_CRL* crl);
