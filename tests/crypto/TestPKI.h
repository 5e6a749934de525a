// Certificates and CRLs made at test time by the `openssl` command in a
// scratch directory: keys, self-signed roots, certificates issued by them
// with chosen extensions, and CRLs, with loaders into owners. Names are
// written with OpenSSL's "default" string mask, so ASCII values become
// PrintableStrings and values beyond Latin-1 BMPStrings. Header only; a
// failing command records a test failure.
#pragma once

#include <gtest/gtest.h>

#include <openssl/pem.h>

#include <regex>
#include <ctime>
#include <string>
#include <vector>

#include "crypto/openssl/pkcs7/AutoBIO.h"
#include "crypto/openssl/certificates/AutoX509.h"
#include "crypto/openssl/certificates/AutoX509_CRL.h"
#include "foundation/strings/FileLocation.h"
#include "support/TestSupport.h"

namespace cryptotest {

// Extension sections of the configuration below.
inline constexpr const char* cCA = "ca";            // CA:TRUE, key usage, SKID, AKID
inline constexpr const char* cLeaf = "leaf";        // CA:FALSE, SKID, AKID
inline constexpr const char* cNoKeyID = "nokeyid";  // CA:FALSE, no SKID, no AKID
inline constexpr const char* cCANoKeyID = "canokeyid";  // CA:TRUE, no SKID, no AKID

class TestPKI {
public:
    TestPKI() {
        testsupport::WriteWholeFile(m_dir / "openssl.cnf", R"([req]
distinguished_name = dn
string_mask = default
utf8 = yes
prompt = no
[dn]
CN = unused
[ca]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
[canokeyid]
basicConstraints = critical,CA:TRUE
subjectKeyIdentifier = none
authorityKeyIdentifier = none
[leaf]
basicConstraints = CA:FALSE
keyUsage = digitalSignature
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[nokeyid]
basicConstraints = CA:FALSE
subjectKeyIdentifier = none
authorityKeyIdentifier = none
[crlext]
authorityKeyIdentifier = keyid:always
[ca_section]
database = INDEX
crlnumber = CRLNUMBER
serial = SERIAL
new_certs_dir = .
unique_subject = no
policy = policy_any
default_md = sha256
[policy_any]
commonName = supplied
)");
    }

    // The same configuration with names written as UTF8Strings.
    void WriteUTF8Config() const {
        Run("sed -e 's/string_mask = default/string_mask = utf8only/' openssl.cnf > utf8.cnf");
    }

    const testsupport::TempDir& Dir() const { return m_dir; }
    std::string Path(const std::string& file) const { return m_dir / file; }
    std::string Pem(const std::string& name) const { return Path(name + ".pem"); }

    void Run(const std::string& command) const {
        const testsupport::ProcessResult result = testsupport::RunCommand("cd " + Q(m_dir.Path()) + " && " + command + " 2>&1");
        EXPECT_EQ(result.exitCode, 0) << command << "\n" << result.output;
    }

    // <name>.key: a P-256 key, or an RSA key when rsa is set.
    void MakeKey(const std::string& name, bool rsa = false) const {
        if (rsa) {
            Run("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out " + Q(name + ".key"));
        } else {
            Run("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " + Q(name + ".key"));
        }
    }

    // <name>.pem, self-signed with <key>.key (made when missing).
    void SelfSigned(const std::string& name, const std::string& subject, const std::string& section = cCA,
                    int serial = 1, int days = 30, const std::string& key = "",
                    const std::string& config = "openssl.cnf") const {
        const std::string keyName = key.empty() ? name : key;
        if (!testsupport::PathExists(Path(keyName + ".key"))) MakeKey(keyName);
        Run("openssl req -new -x509 -config " + config + " -utf8 -key " + Q(keyName + ".key") + " -subj " + Q(subject) +
            " -extensions " + section + " -set_serial " + std::to_string(serial) + " -days " + std::to_string(days) +
            " -out " + Q(name + ".pem"));
    }

    // <name>.pem for <key>.key (made when missing), issued by <issuer>.pem
    // and <issuerKey>.key.
    void Issue(const std::string& name, const std::string& subject, const std::string& issuer,
               const std::string& section = cLeaf, int serial = 2, int days = 30, const std::string& key = "",
               const std::string& issuerKey = "") const {
        const std::string keyName = key.empty() ? name : key;
        if (!testsupport::PathExists(Path(keyName + ".key"))) MakeKey(keyName);
        Run("openssl req -new -config openssl.cnf -utf8 -key " + Q(keyName + ".key") + " -subj " + Q(subject) +
            " -out " + Q(name + ".csr"));
        Run("openssl x509 -req -in " + Q(name + ".csr") + " -CA " + Q(issuer + ".pem") + " -CAkey " +
            Q((issuerKey.empty() ? issuer : issuerKey) + ".key") + " -extfile openssl.cnf -extensions " + section +
            " -set_serial " + std::to_string(serial) + " -days " + std::to_string(days) + " -out " + Q(name + ".pem"));
    }

    // <name>.pem: a CRL of <issuer>, with an authority key identifier when
    // keyID is set, revoking the PEM certificates listed (space-separated
    // names). Times are openssl's YYYYMMDDHHMMSSZ; empty: now and now + hours.
    void MakeCRL(const std::string& name, const std::string& issuer, bool keyID = true, const std::string& revoked = "",
                 int hours = 24, const std::string& lastUpdate = "", const std::string& nextUpdate = "") const {
        const std::string common = CAConfig(name, issuer);
        for (size_t start = 0; start < revoked.size();) {
            const size_t end = revoked.find(' ', start);
            const std::string one = revoked.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!one.empty()) Run("openssl ca" + common + " -revoke " + Q(one + ".pem"));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        std::string times = " -crlhours " + std::to_string(hours);
        if (!lastUpdate.empty()) times += " -crl_lastupdate " + lastUpdate;
        if (!nextUpdate.empty()) times += " -crl_nextupdate " + nextUpdate;
        Run("openssl ca -gencrl" + common + times + (keyID ? " -crlexts crlext" : "") + " -out " + Q(name + ".pem"));
    }

    // <name>.pem for <name>.key (made when missing), issued by <issuer> with
    // the validity given as openssl's YYYYMMDDHHMMSSZ times, which may lie
    // in the future.
    void IssueWithDates(const std::string& name, const std::string& subject, const std::string& issuer,
                        const std::string& section, const std::string& start, const std::string& end) const {
        if (!testsupport::PathExists(Path(name + ".key"))) MakeKey(name);
        Run("openssl req -new -config openssl.cnf -utf8 -key " + Q(name + ".key") + " -subj " + Q(subject) + " -out " +
            Q(name + ".csr"));
        Run("openssl ca -batch -notext" + CAConfig(name, issuer) + " -in " + Q(name + ".csr") + " -startdate " + start +
            " -enddate " + end + " -extfile openssl.cnf -extensions " + section + " -out " + Q(name + ".pem"));
    }

    // An openssl time text (YYYYMMDDHHMMSSZ) for now plus the seconds.
    static std::string TimeText(long long seconds) {
        const time_t when = time(nullptr) + seconds;
        struct tm civil = {};
        gmtime_r(&when, &civil);
        char text[32];
        strftime(text, sizeof text, "%Y%m%d%H%M%SZ", &civil);
        return text;
    }

    AutoX509 Load(const std::string& name) const {
        AutoBIO in = NewFileReadBIO(FileLocation(Pem(name).c_str()));
        return PEMReadX509(in);
    }

    AutoX509_CRL LoadCRL(const std::string& name) const {
        AutoBIO in = NewFileReadBIO(FileLocation(Pem(name).c_str()));
        return AutoX509_CRL(PEM_read_bio_X509_CRL(in, nullptr, nullptr, nullptr));
    }

    // The DER of <name>.pem as openssl writes it.
    std::string Der(const std::string& name) const {
        Run("openssl x509 -in " + Q(name + ".pem") + " -outform DER -out " + Q(name + ".der"));
        return testsupport::ReadWholeFile(Path(name + ".der"));
    }

    // Standard output of an openssl command run in the directory.
    std::string Output(const std::string& command) const {
        return testsupport::RunCommand("cd " + Q(m_dir.Path()) + " && " + command + " 2>&1").output;
    }

    // The elements of a [1] SET OF as `openssl asn1parse` finds them: the
    // bytes of each depth-1 value, in order; empty when the outer value is
    // not a constructed [1].
    std::vector<std::string> SetElements(const std::string& bytes) const {
        testsupport::WriteWholeFile(Path("set.der"), bytes);
        const std::string parsed = Output("openssl asn1parse -inform DER -in set.der");
        std::vector<std::string> elements;
        if (!std::regex_search(parsed, std::regex(R"(^ *0:d=0 +hl=\d+ +l= *\d+ cons: cont \[ 1 \])"))) return elements;
        const std::regex element(R"( *(\d+):d=1 +hl=(\d+) +l= *(\d+) cons: SEQUENCE)");
        for (auto it = std::sregex_iterator(parsed.begin(), parsed.end(), element); it != std::sregex_iterator(); ++it) {
            const size_t offset = std::stoul((*it)[1]);
            const size_t length = std::stoul((*it)[2]) + std::stoul((*it)[3]);
            elements.push_back(bytes.substr(offset, length));
        }
        return elements;
    }

    // The arguments of `openssl ca` for a fresh database named after name.
    std::string CAConfig(const std::string& name, const std::string& issuer) const {
        Run(": > " + Q(name + ".index") + " && echo 01 > " + Q(name + ".crlnumber") + " && echo 1000 > " +
            Q(name + ".serial"));
        Run("sed -e 's/INDEX/" + name + ".index/' -e 's/CRLNUMBER/" + name + ".crlnumber/' -e 's/SERIAL/" + name +
            ".serial/' openssl.cnf > " + Q(name + ".cnf"));
        return " -config " + Q(name + ".cnf") + " -name ca_section -keyfile " + Q(issuer + ".key") + " -cert " +
               Q(issuer + ".pem");
    }

    static std::string Q(const std::string& text) { return testsupport::ShellQuote(text); }

private:
    testsupport::TempDir m_dir;
};

}  // namespace cryptotest
