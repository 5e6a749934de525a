/*
 * Reads site fields out of a certificate's subject and picks certificates out of a signer chain by
 * their distance from the root. The prefixed fields go through NamesWithHead, which scans the
 * subject entries, and the chain roles go through ChainPosition. Absent data comes back as an
 * empty view, an empty list, null or 0 rather than as an exception.
 */
#include "crypto/trust/chainrules/SiteCertificateFields.h"

#include <openssl/asn1.h>
#include <openssl/bn.h>

#include <cstdint>

#include "crypto/openssl/certificates/AutoX509.h"

namespace {

// The attribute type "name" (2.5.4.41) of the subject entries that carry
// the site fields.
constexpr int cNIDName = NID_name;

// fromEnd counts from 1 at the root: in a chain of 4, a fromEnd of 3 gives index 1. The count test
// keeps the index from going negative.
X509* ChainPosition(STACK_OF(X509) * chain, int fromEnd) {
    if (!chain) return nullptr;
    const int count = sk_X509_num(chain);
    if (count < fromEnd) return nullptr;
    return sk_X509_value(chain, count - fromEnd);
}

}  // namespace

ConstData VornixSiteRegistrarName() { return "VornixSite Registrar:"; }
ConstData ActionSiteRegistrarName() { return "ActionSite Registrar:"; }

ConstData CommonName(X509* certificate) { return FirstCommonName(certificate); }

std::vector<ConstData> NamesWithHead(X509* certificate, ConstData head, size_t limit) {
    std::vector<ConstData> values;
    if (!certificate) return values;
    X509_NAME* subject = X509_get_subject_name(certificate);
    if (!subject) return values;
    // The search resumes after the index it is given, so -1 starts at the first entry and passing
    // the last hit moves on without finding it again.
    for (int index = X509_NAME_get_index_by_NID(subject, cNIDName, -1); index >= 0 && values.size() < limit;
         index = X509_NAME_get_index_by_NID(subject, cNIDName, index)) {
        const ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index));
        if (!value) continue;
        const ConstData bytes(ASN1_STRING_get0_data(value), static_cast<uint32_t>(ASN1_STRING_length(value)));
        if (bytes.StartsWith(head)) values.push_back(bytes.From(head.Length()));
    }
    return values;
}

ConstData FirstNameWithHead(X509* certificate, ConstData head) {
    // An entry with nothing after its head also gives an empty view, so callers cannot tell it
    // from a missing entry.
    const std::vector<ConstData> first = NamesWithHead(certificate, head, 1);
    return first.empty() ? ConstData() : first.front();
}

ConstData GatherURL(X509* certificate) { return FirstNameWithHead(certificate, "GatherURL:"); }
ConstData Server(X509* certificate) { return FirstNameWithHead(certificate, "Server:"); }
ConstData SiteName(X509* certificate) { return FirstNameWithHead(certificate, "Sitename:"); }
ConstData AdministratorType(X509* certificate) { return FirstNameWithHead(certificate, "Type:"); }
std::vector<ConstData> RetiredURLs(X509* certificate) {
    return NamesWithHead(certificate, "RetiredURL:", SIZE_MAX);
}

bool IsAdministrator(X509* certificate) {
    const ConstData type = AdministratorType(certificate);
    return type.IsEmpty() || type == ConstData("Administrator");
}

X509* RootCertificate(STACK_OF(X509) * chain) { return ChainPosition(chain, 1); }
X509* RegistrarCertificate(STACK_OF(X509) * chain) { return ChainPosition(chain, 2); }
X509* OwnerCertificate(STACK_OF(X509) * chain) { return ChainPosition(chain, 3); }

uint32_t SerialNumber(X509* certificate) {
    if (!certificate) return 0;
    const ASN1_INTEGER* serial = X509_get0_serialNumber(certificate);
    if (!serial) return 0;
    // A negative number is not a serial number a registrar hands out.
    if (ASN1_STRING_type(serial) == V_ASN1_NEG_INTEGER) return 0;
    // ASN1_INTEGER keeps the sign in its type and the magnitude in its bytes, so 4 bytes just fill
    // a uint32_t.
    const int length = ASN1_STRING_length(serial);
    if (length <= 0 || length > 4) return 0;
    const unsigned char* bytes = ASN1_STRING_get0_data(serial);
    uint32_t value = 0;
    // Big-endian: the bytes 01 02 give 1, then 1 * 256 + 2 = 258.
    for (int i = 0; i < length; ++i) value = (value << 8) | bytes[i];
    return value;
}
