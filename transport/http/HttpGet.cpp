#include "transport/http/HttpGet.h"

namespace {

Stringy& CertificateFile() {
    static Stringy file;
    return file;
}

}  // namespace

void HttpOverrideHttps(const char* certificateFile) { CertificateFile() = certificateFile; }

const Stringy& HttpGetCertificateFile() { return CertificateFile(); }
