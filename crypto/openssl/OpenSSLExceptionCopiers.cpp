#include "crypto/openssl/OpenSSLExceptionCopiers.h"

#include <exception>

#include "crypto/openssl/OpenSSLError.h"
#include "foundation/errors/CaughtException.h"

namespace {

// Bases before the classes derived from them: the registry tries the newest
// copier first.
const ExceptionCopierFunction cCopiers[] = {
    &CopyCurrentException<std::exception>,
    &CopyCurrentException<PKCS7SignatureVerifyFailed>,
};

}  // namespace

void RegisterOpenSSLExceptionCopiers() {
    [[maybe_unused]] static const bool registered = [] {
        for (ExceptionCopierFunction copier : cCopiers) RegisterExceptionCopierFunction(copier);
        return true;
    }();
}
