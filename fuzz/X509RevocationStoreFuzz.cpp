// "__revocations" from outside read into the revocation store the way
// start-up reads it (indirect lists indexed, the bounds applied), then asked
// a revocation question and written back; what was kept must read again to
// as many lists.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <openssl/err.h>

#include "crypto/openssl/certificates/AutoX509.h"
#include "crypto/openssl/OpenSSLError.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/trust/signatures/X509RevocationStore.h"

namespace {

struct AcceptAll : IndirectRevocationPolicy {
    bool IndirectRevocationIsAuthorized(X509*, X509_CRL*) const override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool initialized = (InitializeOpenSSL(false), true);
    (void)initialized;
    if (size > UINT32_MAX) return 0;
    X509RevocationStore store(64, 1 << 20);
    ConstBuffer in(ConstData(data, static_cast<uint32_t>(size)));
    try {
        store.Read(in);
    } catch (const ReadX509_CRLStackFailed&) {
        // Refused; the lists before the damage stay and are used below.
    }
    AutoX509_CRLStack lists = store.GetRevocationStack();
    AutoX509 nobody(X509_new());
    if (lists.Count() > 0) {
        X509_set_issuer_name(nobody, X509_CRL_get_issuer(lists.At(0)));
        store.IsIndirectlyRevoked(nobody, AcceptAll());
        store.IsRevoked(nobody, nobody);
    }
    std::string bytes(store.WrittenSizeBound(), '\0');
    Buffer out(Data(reinterpret_cast<byte*>(bytes.data()), reinterpret_cast<byte*>(bytes.data()) + bytes.size()));
    try {
        store.Write(out);
    } catch (const WriteX509_CRLStackFailed&) {
        ERR_clear_error();
        return 0;  // a list OpenSSL read but cannot encode again
    }
    X509RevocationStore again(64, 1 << 20);
    ConstBuffer back{ConstData(bytes)};
    again.Read(back);
    if (again.Count() != store.Count()) std::abort();
    ERR_clear_error();
    return 0;
}
