/*
 * Orders X.509 names tolerantly and builds a store ordering and an issued-by test on that order. A
 * name comparison goes down from names to entries to values, and the first difference found
 * decides. The issued-by test uses the same order to spot an issuer name that differs in form
 * alone, and then lets OpenSSL judge a renamed copy.
 */
#include "crypto/openssl/certificates/X509NameComparison.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <cctype>
#include <cstring>

#include "crypto/openssl/certificates/AutoX509.h"

namespace {

// Takes unsigned char because isspace is undefined for negative values, which a plain char above
// 0x7F could give.
bool IsWhite(unsigned char c) { return std::isspace(c) != 0; }

// Blanks met against a non-blank count as a space, so that every run of
// white space stands for the same character and the order stays total.
int Folded(unsigned char c) { return IsWhite(c) ? ' ' : std::tolower(c); }

// Trims both ends by moving the indexes and lengths, then walks both values together. " Acme
// Corp" and "acme corp " compare equal: the trimmed ends drop out, and the two inner blanks are
// skipped against the one.
int ComparePrintable(const unsigned char* a, int aLength, const unsigned char* b, int bLength) {
    int i = 0;
    int j = 0;
    while (i < aLength && IsWhite(a[i])) ++i;
    while (j < bLength && IsWhite(b[j])) ++j;
    while (aLength > i && IsWhite(a[aLength - 1])) --aLength;
    while (bLength > j && IsWhite(b[bLength - 1])) --bLength;
    while (i < aLength && j < bLength) {
        const int difference = Folded(a[i]) - Folded(b[j]);
        if (difference != 0) return difference;
        ++i;
        ++j;
        // Runs are skipped when both sides stand at one. If one side alone has a blank, the next
        // round compares that blank with a character and returns the difference.
        if (i < aLength && j < bLength && IsWhite(a[i]) && IsWhite(b[j])) {
            while (i < aLength && IsWhite(a[i])) ++i;
            while (j < bLength && IsWhite(b[j])) ++j;
        }
    }
    // At least one side is used up here. Trailing blanks are gone, so anything left is a real
    // difference: "ab" against "abc" gives 0 - 1 = -1.
    return (aLength - i) - (bLength - j);
}

// One length serves both sides; the caller has already found the lengths equal.
int CompareIgnoringCase(const unsigned char* a, const unsigned char* b, int length) {
    for (int k = 0; k < length; ++k) {
        const int difference = std::tolower(a[k]) - std::tolower(b[k]);
        if (difference != 0) return difference;
    }
    return 0;
}

int CompareValues(const X509_NAME_ENTRY* a, const X509_NAME_ENTRY* b) {
    const ASN1_STRING* aValue = X509_NAME_ENTRY_get_data(a);
    const ASN1_STRING* bValue = X509_NAME_ENTRY_get_data(b);
    const int aType = ASN1_STRING_type(aValue);
    const int bType = ASN1_STRING_type(bValue);
    // The type comes before the text, so a PrintableString (19) and a UTF8String (12) with the
    // same letters differ by 7 and are not equal.
    if (aType != bType) return aType - bType;
    const unsigned char* aBytes = ASN1_STRING_get0_data(aValue);
    const unsigned char* bBytes = ASN1_STRING_get0_data(bValue);
    const int aLength = ASN1_STRING_length(aValue);
    const int bLength = ASN1_STRING_length(bValue);
    if (aType == V_ASN1_PRINTABLESTRING) return ComparePrintable(aBytes, aLength, bBytes, bLength);
    // Length outranks content here, so "b" sorts before "aa".
    if (aLength != bLength) return aLength - bLength;
    // Leaves before memcmp, since an empty value may have no data pointer.
    if (aLength == 0) return 0;
    // Only when both entries are emailAddress: folding case for one side
    // alone would make the order depend on the argument order.
    const bool bothEmail = aType == V_ASN1_IA5STRING && OBJ_obj2nid(X509_NAME_ENTRY_get_object(a)) == NID_pkcs9_emailAddress &&
                           OBJ_obj2nid(X509_NAME_ENTRY_get_object(b)) == NID_pkcs9_emailAddress;
    if (bothEmail) return CompareIgnoringCase(aBytes, bBytes, aLength);
    return std::memcmp(aBytes, bBytes, static_cast<size_t>(aLength));
}

int CompareEntries(const X509_NAME_ENTRY* a, const X509_NAME_ENTRY* b) {
    const int value = CompareValues(a, b);
    if (value != 0) return value;
    const int aSet = X509_NAME_ENTRY_set(a);
    const int bSet = X509_NAME_ENTRY_set(b);
    if (aSet != bSet) return aSet - bSet;
    // The attribute type is the last tie-breaker: a common name and an organisation with the same
    // value and set number are told apart here.
    return OBJ_cmp(X509_NAME_ENTRY_get_object(a), X509_NAME_ENTRY_get_object(b));
}

}  // namespace

int ZIV_x509_name_cmp_internal(const X509_NAME* a, const X509_NAME* b) {
    const int n = X509_NAME_entry_count(a);
    const int m = X509_NAME_entry_count(b);
    if (n <= 0) return m == 0 ? 0 : n - m;
    for (int i = 0; i < n && i < m; ++i) {
        // Pairs the entries from the end. With 3 and 2 entries the pairs are 2 with 1, then 1 with
        // 0; if both match, the result is 3 - 2 = 1.
        const int result = CompareEntries(X509_NAME_get_entry(a, n - 1 - i), X509_NAME_get_entry(b, m - 1 - i));
        if (result != 0) return result;
    }
    return n - m;
}

int ZIV_x509_name_cmp(const X509_NAME* a, const X509_NAME* b) { return ZIV_x509_name_cmp_internal(a, b); }

// Takes pointers to the list's elements, the form in which an OpenSSL stack calls its comparison
// function.
int ZIV_x509_object_cmp(const X509_OBJECT* const* a, const X509_OBJECT* const* b) {
    const X509_LOOKUP_TYPE aType = X509_OBJECT_get_type(*a);
    const X509_LOOKUP_TYPE bType = X509_OBJECT_get_type(*b);
    if (aType != bType) return static_cast<int>(aType) - static_cast<int>(bType);
    if (aType == X509_LU_X509) {
        return ZIV_x509_name_cmp(X509_get_subject_name(X509_OBJECT_get0_X509(*a)),
                                 X509_get_subject_name(X509_OBJECT_get0_X509(*b)));
    }
    if (aType == X509_LU_CRL) return X509_CRL_cmp(X509_OBJECT_get0_X509_CRL(*a), X509_OBJECT_get0_X509_CRL(*b));
    return 0;
}

namespace {

// The parameter bit that asks for refused issuers to be shown to the verify
// callback. OpenSSL 3 defines X509_V_FLAG_CB_ISSUER_CHECK as 0 and ignores
// it, so the bit it used to be is tested here.
constexpr unsigned long cShowIssuerChecksFlag = 0x1;

int CheckIssued(X509_STORE_CTX* context, X509* certificate, X509* issuer) {
    X509_NAME* issuerSubject = X509_get_subject_name(issuer);
    const X509_NAME* named = X509_get_issuer_name(certificate);
    // Declared outside the block because tested may point at this copy until the function ends.
    AutoX509 renamed;
    X509* tested = certificate;
    if (X509_NAME_cmp(issuerSubject, named) != 0 && ZIV_x509_name_cmp(issuerSubject, named) == 0) {
        // The name is changed on a copy, since the caller's certificate must keep its own issuer
        // name.
        renamed = DuplicateX509(certificate);
        SetIssuerName(renamed, issuerSubject);
        tested = renamed;
    }
    const int result = X509_check_issued(issuer, tested);
    if (result == X509_V_OK) return 1;
    const X509_VERIFY_PARAM* parameters = X509_STORE_CTX_get0_param(context);
    if (!parameters || (X509_VERIFY_PARAM_get_flags(parameters) & cShowIssuerChecksFlag) == 0) return 0;
    X509_STORE_CTX_set_error(context, result);
    // The callback reads the error and certificate from the context, so both are set before it is
    // called. It is shown the caller's certificate, not the renamed copy.
    X509_STORE_CTX_set_current_cert(context, certificate);
    X509_STORE_CTX_verify_cb callback = X509_STORE_CTX_get_verify_cb(context);
    // A nonzero answer overrules the refusal and the issuer is taken.
    return callback ? callback(0, context) : 0;
}

}  // namespace

int ZIV_check_issued(X509_STORE_CTX* context, X509* certificate, X509* issuer) {
    try {
        return CheckIssued(context, certificate, issuer);
    } catch (...) {
        // OpenSSL's caller cannot take an exception: a test that fails says "not issued".
        ERR_clear_error();
        return 0;
    }
}
