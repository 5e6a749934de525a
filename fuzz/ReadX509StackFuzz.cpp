// The [1] SET OF form from outside ("CertStore.dat", "__revocations") read
// as a certificate set and as a CRL set, the way the agent reads them; what
// reads is written back and must read again to as many elements.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <openssl/err.h>

#include "crypto/openssl/certificates/AutoX509Stack.h"
#include "crypto/openssl/certificates/AutoX509_CRLStack.h"
#include "crypto/openssl/OpenSSLError.h"
#include "crypto/openssl/OpenSSLSetup.h"

namespace {

void Certificates(ConstData input) {
    AutoX509Stack stack = CreateX509Stack();
    ConstBuffer in(input);
    try {
        ReadX509Stack(in, stack);
    } catch (const ReadX509StackFailed&) {
        // Refused; the certificates before the bad element stay and are written below.
    }
    std::string bytes(X509StackWrittenSizeBound(stack), '\0');
    Buffer out(Data(bytes.data(), static_cast<uint32_t>(bytes.size())));
    WriteX509Stack(out, stack);
    if (out.UsedLength() != bytes.size()) std::abort();
    AutoX509Stack again = CreateX509Stack();
    ConstBuffer back{ConstData(bytes)};
    ReadX509Stack(back, again);
    if (again.Count() != stack.Count()) std::abort();
}

void RevocationLists(ConstData input) {
    AutoX509_CRLStack stack = CreateX509_CRLStack();
    ConstBuffer in(input);
    try {
        ReadX509_CRLStack(in, stack);
    } catch (const ReadX509_CRLStackFailed&) {
        // As above.
    }
    std::string bytes(X509_CRLStackWrittenSizeBound(stack), '\0');
    Buffer out(Data(bytes.data(), static_cast<uint32_t>(bytes.size())));
    try {
        WriteX509_CRLStack(out, stack);
    } catch (const WriteX509_CRLStackFailed&) {
        return;  // a list OpenSSL read but cannot encode again
    }
    AutoX509_CRLStack again = CreateX509_CRLStack();
    ConstBuffer back{ConstData(bytes)};
    ReadX509_CRLStack(back, again);
    if (again.Count() != stack.Count()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool initialized = (InitializeOpenSSL(false), true);
    (void)initialized;
    if (size > UINT32_MAX) return 0;
    const ConstData input(data, static_cast<uint32_t>(size));
    Certificates(input);
    RevocationLists(input);
    ERR_clear_error();
    return 0;
}
