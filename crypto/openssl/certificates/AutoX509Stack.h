// AutoX509Stack: the owner of an ordered stack of certificates and of one
// reference to each certificate in it, and the functions that make, copy,
// merge, search, write and read such stacks. Adding a certificate takes a
// reference of the stack's own; one taken out hands the stack's reference to
// the receiving AutoX509. Found certificates are borrowed from the stack.
// Stack arguments may be any OpenSSL certificate stack. A stack is used by
// one thread at a time; certificates shared by several stacks live until
// the last reference goes.
//
// The stored form is the [1] SET OF of DERSetOf.h with DER certificates as
// elements ("CertStore.dat").
#pragma once

#include <openssl/x509.h>

#include <set>

#include "crypto/openssl/certificates/AutoX509.h"
#include "crypto/openssl/OpenSSLOwner.h"
#include "foundation/bytes/ConstData.h"

namespace openssl_owner_detail {
inline void FreeX509Stack(STACK_OF(X509) * stack) { sk_X509_pop_free(stack, X509_free); }
}  // namespace openssl_owner_detail

class AutoX509Stack : public OpenSSLOwner<STACK_OF(X509), &openssl_owner_detail::FreeX509Stack> {
public:
    using OpenSSLOwner::OpenSSLOwner;
    // Drops every certificate's reference, then frees the stack; null: nothing.
    static void DisposeX509Stack(STACK_OF(X509) * stack) { Dispose(stack); }
    // The number of certificates; 0 for an empty owner.
    int Count() const { return IsEmpty() ? 0 : sk_X509_num(Get()); }
    // The certificate at the index (0 to Count() - 1), borrowed.
    X509* At(int index) const { return sk_X509_value(Get(), index); }
};

// The order of MergeDistinct: ascending SHA-1 fingerprint (X509_cmp).
struct X509PointerComparator {
    bool operator()(const X509* a, const X509* b) const { return X509_cmp(a, b) < 0; }
};

// Throws CreateX509StackFailed.
AutoX509Stack CreateX509Stack();
// Every non-null certificate of the source, in order, each with a new
// reference; null gives an empty stack.
AutoX509Stack DuplicateX509Stack(STACK_OF(X509) * source);
// Appends, then takes a reference. Throws PushX509Failed (no reference taken).
void PushX509(AutoX509Stack& stack, X509* certificate);
// Appends every non-null certificate of the source; null: nothing.
void PushX509(AutoX509Stack& stack, STACK_OF(X509) * source);
// Inserts at index 0. Throws UnshiftX509Failed.
void UnshiftX509(AutoX509Stack& stack, X509* certificate);
// The last / first certificate with the stack's reference. Throw
// PopX509Failed / ShiftX509Failed for an empty stack.
AutoX509 PopX509(AutoX509Stack& stack);
AutoX509 ShiftX509(AutoX509Stack& stack);
// Puts the certificate at the index (a new reference) and drops the one it
// replaced. Throws ReplaceX509Failed, nothing changed, when the index holds
// no certificate.
void ReplaceX509(AutoX509Stack& stack, int index, X509* certificate);
// a's certificates then b's, duplicates kept.
AutoX509Stack Merge(STACK_OF(X509) * a, STACK_OF(X509) * b);
// The distinct certificates of a and b in fingerprint order; of copies of
// one certificate the first met (a before b, stack order) is kept.
AutoX509Stack MergeDistinct(STACK_OF(X509) * a, STACK_OF(X509) * b);
// Inserts each non-null certificate not yet in the set by fingerprint.
void CollectUniqueCertificates(std::set<X509*, X509PointerComparator>& set, STACK_OF(X509) * stack);
// The first certificate with that issuer and serial number. Throws
// FindCertificateFailed for a null argument or no match.
X509* FindCertificate(STACK_OF(X509) * stack, X509_NAME* issuer, ASN1_INTEGER* serial);
// The first certificate that X509_check_issued accepts as the subject's
// issuer (names, authority key identifier, key usage; no signature test).
// Throws FindIssuerCertificateFailed for a null argument or none.
X509* FindIssuerCertificate(STACK_OF(X509) * stack, X509* subject);
// Leaves the stack alone (false) when it holds the very certificate, or an
// identical-for-lookup one with a subject key identifier while the new one
// has none; replaces an identical-for-lookup one otherwise (true); appends
// it when none decides (true).
bool AddOrReplaceCertificate(AutoX509Stack& stack, X509* certificate);

// The exact length of the stored form: 0 for null, 2 for an empty stack.
unsigned long X509StackWrittenSizeBound(STACK_OF(X509) * stack);
// Writes the stored form at the cursor and moves it past; the stack keeps
// its order. A buffer shorter than the bound ends the program.
void WriteX509Stack(Buffer& buffer, STACK_OF(X509) * stack);
// Appends each certificate of the stored form at the start of the span, in
// encoding order; the cursor does not move. Throws ReadX509StackFailed (see
// DERSetOf.h); the certificates read before a damaged one stay appended.
void ReadX509Stack(ConstBuffer& buffer, STACK_OF(X509) * stack);
