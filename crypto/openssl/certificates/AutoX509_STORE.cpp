#include "crypto/openssl/certificates/AutoX509_STORE.h"

#include <openssl/err.h>

#include <vector>

#include "crypto/openssl/certificates/AutoX509_STORE_CTX.h"
#include "crypto/openssl/OpenSSLError.h"
#include "crypto/openssl/certificates/X509NameComparison.h"

namespace {

using LookupMethods = std::vector<X509_LOOKUP_METHOD*>;

void FreeLookupMethods(void*, void* pointer, CRYPTO_EX_DATA*, int, long, void*) {
    delete static_cast<LookupMethods*>(pointer);
}

// The ex_data slot where AddLookupToX509Store records the methods of a
// store's lookups, for DuplicateX509_STORE; made once per process.
int LookupMethodsIndex() {
    static const int index = X509_STORE_get_ex_new_index(0, nullptr, nullptr, nullptr, &FreeLookupMethods);
    return index;
}

LookupMethods* RecordedLookups(X509_STORE* store) {
    return static_cast<LookupMethods*>(X509_STORE_get_ex_data(store, LookupMethodsIndex()));
}

void RecordLookup(X509_STORE* store, X509_LOOKUP_METHOD* method) {
    LookupMethods* methods = RecordedLookups(store);
    if (!methods) {
        auto fresh = std::make_unique<LookupMethods>();
        if (X509_STORE_set_ex_data(store, LookupMethodsIndex(), fresh.get()) == 0) throw AddLookupToX509StoreFailed();
        methods = fresh.release();
    }
    for (X509_LOOKUP_METHOD* known : *methods) {
        if (known == method) return;
    }
    methods->push_back(method);
}

// Holds the store's lock for a scope.
class StoreLock {
public:
    explicit StoreLock(X509_STORE* store) : m_store(X509_STORE_lock(store) ? store : nullptr) {}
    ~StoreLock() {
        if (m_store) X509_STORE_unlock(m_store);
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    X509_STORE* m_store;
};

void CopyObjects(X509_STORE* source, X509_STORE* copy) {
    // The copy's adders take the copy's lock, never the source's.
    const StoreLock lock(source);
    STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(source);
    for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) AddToX509_STORE(copy, sk_X509_OBJECT_value(objects, i));
}

void CopyCallbacks(X509_STORE* source, X509_STORE* copy) {
    X509_STORE_set_verify(copy, X509_STORE_get_verify(source));
    X509_STORE_set_verify_cb(copy, X509_STORE_get_verify_cb(source));
    X509_STORE_set_get_issuer(copy, X509_STORE_get_get_issuer(source));
    X509_STORE_set_check_issued(copy, X509_STORE_get_check_issued(source));
    X509_STORE_set_check_revocation(copy, X509_STORE_get_check_revocation(source));
    X509_STORE_set_get_crl(copy, X509_STORE_get_get_crl(source));
    X509_STORE_set_check_crl(copy, X509_STORE_get_check_crl(source));
    X509_STORE_set_cert_crl(copy, X509_STORE_get_cert_crl(source));
    X509_STORE_set_cleanup(copy, X509_STORE_get_cleanup(source));
}

}  // namespace

AutoX509_STORE NewX509_STORE() {
    X509_STORE* store = X509_STORE_new();
    if (!store) throw NewX509_STORE_Failed();
    return AutoX509_STORE(store);
}

AutoX509_STORE DuplicateX509_STORE(X509_STORE* source) {
    if (!source) throw DuplicateX509_STORE_Failed();
    AutoX509_STORE copy = NewX509_STORE();
    CopyObjects(source, copy);
    if (const LookupMethods* methods = RecordedLookups(source)) {
        for (X509_LOOKUP_METHOD* method : *methods) AddLookupToX509Store(copy, method);
    }
    SetVerifyParam(copy, X509_STORE_get0_param(source));
    CopyCallbacks(source, copy);
    return copy;
}

void AddToX509_STORE(X509_STORE* store, X509* certificate) {
    if (X509_STORE_add_cert(store, certificate) == 0) throw AddToX509_STORE_Failed();
}

void AddToX509_STORE(X509_STORE* store, X509_CRL* crl) {
    if (X509_STORE_add_crl(store, crl) == 0) throw AddToX509_STORE_Failed();
}

void AddToX509_STORE(X509_STORE* store, X509_OBJECT* object) {
    switch (X509_OBJECT_get_type(object)) {
    case X509_LU_X509:
        AddToX509_STORE(store, X509_OBJECT_get0_X509(object));
        return;
    case X509_LU_CRL:
        AddToX509_STORE(store, X509_OBJECT_get0_X509_CRL(object));
        return;
    default:
        throw AddToX509_STORE_Failed();
    }
}

void AddLookupToX509Store(X509_STORE* store, X509_LOOKUP_METHOD* method) {
    if (!X509_STORE_add_lookup(store, method)) throw AddLookupToX509StoreFailed();
    RecordLookup(store, method);
}

void SetVerifyParam(X509_STORE* store, X509_VERIFY_PARAM* parameters) {
    if (X509_STORE_set1_param(store, parameters) == 0) throw SetVerifyParamFailed();
}

bool X509_STOREContains(X509_STORE* store, X509* certificate) {
    if (!store || !certificate) return false;
    X509_OBJECT* probe = X509_OBJECT_new();
    if (!probe) return false;
    bool found = false;
    if (X509_OBJECT_set1_X509(probe, certificate)) {
        const StoreLock lock(store);
        found = X509_OBJECT_retrieve_match(X509_STORE_get0_objects(store), probe) != nullptr;
    }
    X509_OBJECT_free(probe);
    ERR_clear_error();
    return found;
}

AutoX509Stack BuildVerifiedChain(X509_STORE* store, X509* target, STACK_OF(X509) * untrusted, int purpose) {
    if (!store) throw NoTrustedCertificates();
    sk_X509_OBJECT_set_cmp_func(X509_STORE_get0_objects(store), &ZIV_x509_object_cmp);
    AutoX509_STORE_CTX context(store, target, untrusted, &ZIV_check_issued);
    (void)X509_STORE_CTX_set_purpose(context, purpose);
    ERR_clear_error();
    VerifyCertificates(context);
    return context.TakeVerifiedChain();
}
