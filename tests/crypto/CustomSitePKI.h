// A custom-site test PKI made by the `openssl` command at test time: a root,
// a registrar, a site owner (a CA under the registrar), signers under the
// owner (an administrator, an operator, users) and role certificates that
// the owner or a user issues to a signer's own subject with the role in our
// private extension, plus the indirect revocation lists that withdraw them.
// The role extensions and the CRL extensions are written by openssl from
// DER given in its configuration, independently of our encoders. Header
// only; single-threaded.
#pragma once

#include <string>
#include <vector>

#include "TestPKI.h"
#include "crypto/openssl/certificates/AutoX509Stack.h"
#include "crypto/trust/roles/OwnObjectIdentifiers.h"

namespace cryptotest {

inline std::string HexOf(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// A DER element: tag, definite length, content.
inline std::string DerElement(unsigned char tag, const std::string& content) {
    std::string out(1, static_cast<char>(tag));
    const size_t n = content.size();
    if (n < 128) {
        out += static_cast<char>(n);
    } else if (n < 256) {
        out += '\x81';
        out += static_cast<char>(n);
    } else {
        out += '\x82';
        out += static_cast<char>(n >> 8);
        out += static_cast<char>(n & 255);
    }
    return out + content;
}

class CustomSitePKI : public TestPKI {
public:
    static constexpr const char* cOwnerSubject = "/O=Acme/CN=Acme Sites/name=GatherURL:http:\\/\\/acme.test\\/";

    CustomSitePKI() {
        // The site owner signs mastheads and file lists itself and issues
        // the certificates of the people under it.
        AddSection("siteca", "basicConstraints = critical,CA:TRUE\nkeyUsage = critical,digitalSignature,keyCertSign,"
                             "cRLSign\nsubjectKeyIdentifier = hash\nauthorityKeyIdentifier = keyid:always");
        SelfSigned("root", "/CN=Test Root", cCA, 1, 3650);
        Issue("registrar", "/CN=Site Registration", "root", cCA, 2, 3650);
        Issue("owner", cOwnerSubject, "registrar", "siteca", 3, 3650);
        Issue("admin", "/CN=Admin/name=Type:Administrator", "owner", cLeaf, 10);
        Issue("untyped", "/CN=Untyped", "owner", cLeaf, 11);
        Issue("operator", "/CN=Operator/name=Type:Operator", "owner", cLeaf, 12);
        Issue("alice", "/CN=Alice/name=Type:Operator", "owner", cLeaf, 13);
        // An unrelated root with an owner-like certificate beneath.
        SelfSigned("strangeroot", "/CN=Strange Root", cCA, 5, 3650);
        Issue("strangereg", "/CN=Site Registration", "strangeroot", cCA, 6, 3650);
        Issue("stranger", cOwnerSubject, "strangereg", "siteca", 7, 3650);
    }

    // A configuration section <name> with the lines.
    void AddSection(const std::string& name, const std::string& lines) const {
        testsupport::WriteWholeFile(Path("openssl.cnf"), testsupport::ReadWholeFile(Path("openssl.cnf")) + "[" +
                                                             name + "]\n" + lines + "\n");
    }

    static std::string RoleOID(bool owner) { return std::string(cRightTavrelArc) + (owner ? ".6.1" : ".6.2"); }

    // <name>.pem: a certificate for <subjectOf>'s subject (and key of its
    // own), issued by <issuer>, granting the role for the site. valueTag
    // 0x04 is the proper OCTET STRING; another tag makes a malformed role.
    void IssueRole(const std::string& name, const std::string& subject, const std::string& issuer, bool ownerRole,
                   const std::string& site, int serial, bool critical = false, unsigned char valueTag = 0x04) const {
        AddSection(name + "_ext", "basicConstraints = CA:FALSE\n" + RoleOID(ownerRole) + " = " +
                                      (critical ? "critical," : "") + "DER:" + HexOf(DerElement(valueTag, site)));
        Issue(name, subject, issuer, name + "_ext", serial);
    }

    // The signed body (TBSCertList) of <crl>.pem.
    std::string TBSOf(const std::string& crl) const {
        Run("openssl crl -in " + Q(crl + ".pem") + " -outform DER -out " + Q(crl + ".der"));
        const std::string der = testsupport::ReadWholeFile(Path(crl + ".der"));
        size_t header = 2 + ((static_cast<unsigned char>(der[1]) & 0x80) ? (der[1] & 0x7f) : 0);
        const unsigned char first = static_cast<unsigned char>(der[header + 1]);
        size_t lengthBytes = (first & 0x80) ? (first & 0x7f) : 0;
        size_t length = first;
        if (lengthBytes) {
            length = 0;
            for (size_t i = 0; i < lengthBytes; ++i)
                length = length * 256 + static_cast<unsigned char>(der[header + 2 + i]);
        }
        return der.substr(header, 2 + lengthBytes + length);
    }

    // <name>.pem: a CRL of <revoker> (revoking nothing itself) that carries
    // a list in <listIssuer>'s name revoking the <revoked> certificates, and
    // the supporting certificates given (names, in order; none: no extension).
    void MakeIndirectCRL(const std::string& name, const std::string& revoker, const std::string& listIssuer,
                         const std::string& revoked, const std::vector<std::string>& supporting) const {
        MakeCRL(name + "_inner", listIssuer, false, revoked);
        std::string lines = std::string(cRightTavrelArc) + ".4 = DER:" + HexOf(TBSOf(name + "_inner"));
        if (!supporting.empty()) {
            std::string certificates;
            for (const std::string& s : supporting) certificates += Der(s);
            // [1] IMPLICIT SET OF Certificate.
            lines += "\n" + std::string(cRightTavrelArc) + ".7 = DER:" + HexOf(DerElement(0xA1, certificates));
        }
        AddSection(name + "_crlext", lines);
        Run("openssl ca -gencrl" + CAConfig(name, revoker) + " -crlhours 24 -crlexts " + name + "_crlext -out " +
            Q(name + ".pem"));
    }

    // The certificates of the names, in order, each with a reference of the stack's.
    AutoX509Stack Stack(const std::vector<std::string>& names) const {
        AutoX509Stack stack = CreateX509Stack();
        for (const std::string& name : names) {
            AutoX509 certificate = Load(name);
            PushX509(stack, certificate);
        }
        return stack;
    }
};

}  // namespace cryptotest
