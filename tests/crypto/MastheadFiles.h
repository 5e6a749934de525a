// Masthead files for the crypto tests: the masthead proper (multipart/related
// of the masthead type, with the header fields and body parts the test
// gives), signed by `openssl smime -sign -md sha1` with a signer and the
// certificates of its chain, or left unsigned. Header only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "TestPKI.h"

namespace cryptotest {

struct MastheadPart {
    std::string headers;  // field lines, each ending in "\n"
    std::string body;
};

// The masthead proper: the fields, then the parts.
inline std::string MastheadProper(const std::vector<std::pair<std::string, std::string>>& fields,
                                  const std::vector<MastheadPart>& parts) {
    std::string text = "MIME-Version: 1.0\n";
    for (const auto& [name, value] : fields) text += name + ": " + value + "\n";
    text += "Content-Type: multipart/related; type=\"application/x-Kestle-Site-Masthead\"; boundary=\"=-=part=-=\"\n\n";
    for (const MastheadPart& part : parts) text += "--=-=part=-=\n" + part.headers + "\n" + part.body + "\n";
    return text + "--=-=part=-=--\n";
}

// <name>: the proper signed by <signer> with the extra certificates (names)
// carried in the signature.
inline void SignMasthead(const TestPKI& pki, const std::string& name, const std::string& proper,
                         const std::string& signer, const std::vector<std::string>& extra) {
    testsupport::WriteWholeFile(pki.Path(name + ".proper"), proper);
    std::string certfile;
    for (const std::string& e : extra) certfile += testsupport::ReadWholeFile(pki.Pem(e));
    std::string options;
    if (!certfile.empty()) {
        testsupport::WriteWholeFile(pki.Path(name + ".extra"), certfile);
        options = " -certfile " + TestPKI::Q(name + ".extra");
    }
    pki.Run("openssl smime -sign -md sha1 -in " + TestPKI::Q(name + ".proper") + " -signer " + TestPKI::Q(signer + ".pem") +
            " -inkey " + TestPKI::Q(signer + ".key") + options + " -out " + TestPKI::Q(name));
}

}  // namespace cryptotest
