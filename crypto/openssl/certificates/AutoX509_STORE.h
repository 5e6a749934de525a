// AutoX509_STORE: the owner of one store of trusted certificates (and
// CRLs), the functions that make, copy and fill stores, and
// BuildVerifiedChain, which verifies a certificate's chain against a store
// with the agent's tolerant name comparison (X509NameComparison.h). A store
// is filled by one thread; OpenSSL locks it while it adds or looks up.
//
// OpenSSL 3 keeps X509_STORE opaque. How the agent's behaviour is had:
// - BuildVerifiedChain installs ZIV_x509_object_cmp on the store's object
//   list (sk_X509_OBJECT_set_cmp_func on X509_STORE_get0_objects): OpenSSL
//   finds issuers by subject with a sorted search of that list, so the
//   tolerant order makes a tolerantly equal subject a candidate. The change
//   lasts, as a change of the store. It is made without a lock: a store is
//   not verified against by two threads while it is first set up.
// - The issued-by test is ZIV_check_issued for one context only: OpenSSL
//   copies a store's check_issued into a context when the context is
//   initialised, so AutoX509_STORE_CTX sets it on the store for the
//   initialisation and puts the store's own back at once.
// - DuplicateX509_STORE copies objects, parameters and the nine callbacks.
//   The lookups a store holds and its application data are out of reach,
//   so AddLookupToX509Store records each method in the store's own ex_data
//   and the copy adds a fresh lookup for each recorded one; application data
//   of other ex_data indices is not copied. The cache flag has no accessor,
//   and no way to change it, so every store has the default.
#pragma once

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include "crypto/openssl/certificates/AutoX509Stack.h"
#include "crypto/openssl/OpenSSLOwner.h"

class AutoX509_STORE : public OpenSSLOwner<X509_STORE, &X509_STORE_free> {
public:
    using OpenSSLOwner::OpenSSLOwner;
    static void DisposeX509Store(X509_STORE* store) { Dispose(store); }
};

// OpenSSL's purpose numbers used by the callers.
constexpr int cPurposeSMIMESign = X509_PURPOSE_SMIME_SIGN;  // 4
constexpr int cPurposeAny = X509_PURPOSE_ANY;               // 7

// Throws NewX509_STORE_Failed.
AutoX509_STORE NewX509_STORE();
// A new store sharing the source's certificates and CRLs, with its
// parameters, callbacks and lookup methods, and OpenSSL's default object
// order. Throws NewX509_STORE_Failed, DuplicateX509_STORE_Failed and the
// failures of the adders; the partly built copy is freed.
AutoX509_STORE DuplicateX509_STORE(X509_STORE* source);
// The certificate gains a reference. Throws AddToX509_STORE_Failed.
void AddToX509_STORE(X509_STORE* store, X509* certificate);
void AddToX509_STORE(X509_STORE* store, X509_CRL* crl);
// A certificate or CRL object by the forms above; any other type throws
// AddToX509_STORE_Failed.
void AddToX509_STORE(X509_STORE* store, X509_OBJECT* object);
// Throws AddLookupToX509StoreFailed.
void AddLookupToX509Store(X509_STORE* store, X509_LOOKUP_METHOD* method);
// Copies the parameters. Throws SetVerifyParamFailed.
void SetVerifyParam(X509_STORE* store, X509_VERIFY_PARAM* parameters);
// The store holds a certificate with the same subject and SHA-1.
bool X509_STOREContains(X509_STORE* store, X509* certificate);

// The chain of the target, target first, up to the trusted certificate,
// built with ZIV_x509_object_cmp (a lasting change to the store) and
// ZIV_check_issued. Throws NoTrustedCertificates for a null store,
// X509_STORE_CTX_init_Failed, and the X509VerifyError family.
AutoX509Stack BuildVerifiedChain(X509_STORE* store, X509* target, STACK_OF(X509) * untrusted, int purpose);
