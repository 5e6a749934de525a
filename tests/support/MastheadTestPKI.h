// Site certificates and signed mastheads made at test time with the
// `openssl` command: a root that tests install as the trust anchor,
// registrars of every kind, site owners whose subjects carry the "name"
// entries (NID 173) "Server:", "GatherURL:", "Sitename:" and "Type:", and
// publishers under an owner (chains of 4). Mastheads are built as text and
// signed by `openssl smime -sign -md sha1`. Header only; failing commands
// record test failures.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "crypto/TestPKI.h"
#include "crypto/openssl/certificates/AutoX509Stack.h"
#include "support/TestSupport.h"

namespace mastheadtest {

// Subject entries in order: {"CN", "Owner"}, {"O", "Org"}, {"name", "Server:host"}.
using Subject = std::vector<std::pair<std::string, std::string>>;

// The subject in `openssl -subj` form, '/', '+' and '\' escaped in values.
inline std::string SubjectText(const Subject& subject) {
    std::string text;
    for (const auto& [type, value] : subject) {
        text += "/" + type + "=";
        for (char c : value) {
            if (c == '/' || c == '+' || c == '\\') text += '\\';
            text += c;
        }
    }
    return text;
}

inline constexpr const char* cGatherURL = "http://relay.example.com:52311/cgi-bin/quellport/ZIVGatherMirror.exe";
inline constexpr const char* cServer = "relay.example.com";
inline constexpr const char* cOrganization = "Example Org";
inline constexpr const char* cSiteName = "Test Site";

// One body part of a masthead proper.
struct Part {
    std::string contentType;  // empty: no Content-Type field
    std::string contentID;    // empty: no Content-ID field
    std::string body;
};

// A masthead proper (multipart/related with the masthead type) with the
// header lines given ("name: value", LF line ends) and the parts.
inline std::string MastheadProper(const std::vector<std::string>& headerLines, const std::vector<Part>& parts,
                                  const std::string& typeParameter = "application/x-Kestle-Site-Masthead") {
    std::string text = "MIME-Version: 1.0\n";
    text += "Content-Type: multipart/related; type=\"" + typeParameter + "\"; boundary=\"MastheadBoundary\"\n";
    for (const std::string& line : headerLines) text += line + "\n";
    text += "\n";
    for (const Part& part : parts) {
        text += "--MastheadBoundary\n";
        if (!part.contentType.empty()) text += "Content-Type: " + part.contentType + "\n";
        if (!part.contentID.empty()) text += "Content-ID: " + part.contentID + "\n";
        text += "\n" + part.body + "\n";
    }
    text += "--MastheadBoundary--\n";
    return text;
}

// The header lines of a product-family masthead that the standard owner
// certificate matches.
inline std::vector<std::string> ProductFamilyHeaders() {
    return {std::string("x-kestle-site-name: ") + cSiteName, std::string("x-kestle-site-gather-url: ") + cGatherURL,
            std::string("organization: ") + cOrganization};
}

class MastheadPKI {
public:
    MastheadPKI() {
        // Site owners sign mastheads (S/MIME signing wants digitalSignature)
        // and issue publishers.
        m_pki.Run("printf '%s\\n' '[siteowner]' 'basicConstraints = critical,CA:TRUE' "
                  "'keyUsage = critical,digitalSignature,keyCertSign,cRLSign' 'subjectKeyIdentifier = hash' "
                  "'authorityKeyIdentifier = keyid:always' >> openssl.cnf");
        m_pki.SelfSigned("root", "/CN=Test Masthead Root", cryptotest::cCA, 1, 3650);
        Registrar("vornix", "VornixSite Registrar: Test Products", 10);
        Registrar("action", "ActionSite Registrar: Test Actions", 11);
        Registrar("consumer", "Site Registration", 12);
        Registrar("other", "Other Registrar: Test", 13);
        Registrar("nocolon", "ActionSite Registrar", 14);
    }

    cryptotest::TestPKI& PKI() { return m_pki; }
    const cryptotest::TestPKI& PKI() const { return m_pki; }
    std::string Path(const std::string& file) const { return m_pki.Path(file); }

    // <name>.pem, a CA under the root.
    void Registrar(const std::string& name, const std::string& commonName, int serial) const {
        m_pki.Issue(name, SubjectText({{"CN", commonName}}), "root", cryptotest::cCA, serial, 3650);
    }
    // <name>.pem, a site owner (a CA, so it can issue publishers) under the
    // registrar, serial given as openssl accepts it ("0x0100000000" too).
    void Owner(const std::string& name, const std::string& registrar, const Subject& subject,
               const std::string& serial = "1001", int days = 3650, const std::string& key = "") const {
        const std::string keyName = key.empty() ? name : key;
        if (!testsupport::PathExists(Path(keyName + ".key"))) m_pki.MakeKey(keyName);
        m_pki.Run("openssl req -new -config openssl.cnf -utf8 -key " + Q(keyName + ".key") + " -subj " +
                  Q(SubjectText(subject)) + " -out " + Q(name + ".csr"));
        m_pki.Run("openssl x509 -req -in " + Q(name + ".csr") + " -CA " + Q(registrar + ".pem") + " -CAkey " +
                  Q(registrar + ".key") + " -extfile openssl.cnf -extensions siteowner -set_serial " + serial + " -days " +
                  std::to_string(days) + " -out " + Q(name + ".pem"));
    }
    // An owner with the "Server:", "GatherURL:" and "Sitename:" entries of
    // the standard masthead, and the organization.
    static Subject StandardOwnerSubject() {
        return {{"CN", "Test Site Owner"},
                {"O", cOrganization},
                {"name", std::string("Server:") + cServer},
                {"name", std::string("GatherURL:") + cGatherURL},
                {"name", std::string("Sitename:") + cSiteName}};
    }

    // Writes the text and signs it: <out> is a multipart/signed file whose
    // signer is <signer> and which carries the PEM certificates listed.
    void Sign(const std::string& content, const std::string& signer, const std::vector<std::string>& carried,
              const std::string& out) const {
        testsupport::WriteWholeFile(Path(out + ".content"), content);
        std::string certificates;
        for (const std::string& name : carried) certificates += testsupport::ReadWholeFile(m_pki.Pem(name));
        std::string certfile;
        if (!certificates.empty()) {
            testsupport::WriteWholeFile(Path(out + ".certs"), certificates);
            certfile = " -certfile " + Q(out + ".certs");
        }
        m_pki.Run("openssl smime -sign -md sha1 -in " + Q(out + ".content") + " -signer " + Q(signer + ".pem") +
                  " -inkey " + Q(signer + ".key") + certfile + " -out " + Q(out));
    }

    AutoX509 Load(const std::string& name) const { return m_pki.Load(name); }
    // The named certificates as a chain, in the order given (signer first).
    AutoX509Stack Chain(const std::vector<std::string>& names) const {
        AutoX509Stack chain = CreateX509Stack();
        for (const std::string& name : names) {
            AutoX509 certificate = Load(name);
            PushX509(chain, certificate);
        }
        return chain;
    }

    static std::string Q(const std::string& text) { return testsupport::ShellQuote(text); }

private:
    cryptotest::TestPKI m_pki;
};

}  // namespace mastheadtest
