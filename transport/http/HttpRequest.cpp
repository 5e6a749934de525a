#include "transport/http/HttpRequest.h"

namespace {

Stringy& CertificateFile() {
    static Stringy file;
    return file;
}

}  // namespace

void OverrideHttps(const char* certificateFile) { CertificateFile() = certificateFile; }

const Stringy& HttpsCertificateFile() { return CertificateFile(); }
