// Certificate and CRL files from a site's directory ("*_crt.dat",
// "*_crl.dat", "CertStore.dat") read from disk as the agent reads them: the
// input is written to a scratch file and given to each reader.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include <openssl/err.h>

#include "crypto/openssl/OpenSSLError.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/openssl/certificates/X509Files.h"
#include "foundation/errors/DebuggableException.h"

namespace {

// In memory when the system has a shared-memory file system: the readers
// see an ordinary file either way.
const std::string& ScratchPath() {
    static const std::string path = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                    "/ReadX509FilesFuzz." + std::to_string(getpid()) + ".dat";
    return path;
}

template <typename Read>
void Try(Read read) {
    try {
        read();
    } catch (const DebuggableException&) {
        // A refused file is a valid outcome; only crashes and sanitizer reports count.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool initialized = (InitializeOpenSSL(false), true);
    (void)initialized;
    FILE* file = std::fopen(ScratchPath().c_str(), "wb");
    if (!file) return 0;
    const bool written = std::fwrite(data, 1, size, file) == size;
    std::fclose(file);
    if (!written) return 0;
    const FileLocation location(ScratchPath().c_str());
    Try([&] { (void)ReadX509File(location); });
    Try([&] { (void)ReadCRLFile(location); });
    Try([&] { (void)ReadX509StackFile(location); });
    (void)IsValidX509File(location);
    // Removed after every input: libFuzzer may end the process without exit handlers.
    unlink(ScratchPath().c_str());
    ERR_clear_error();
    return 0;
}
