// The agent's own X.509 name comparison, which lets a chain be built when an
// issuer name differs from its issuer's subject only in letter case or
// blanks of PrintableString values, and the store ordering and issued-by
// test built on it. Pure functions; any thread (ZIV_check_issued touches
// only its context and a copy it frees).
//
// The comparison is a consistent total order, as the sorted object list of
// a store needs: names compare entry by entry from the last one, by value
// type, then value, then set number, then object identifier, and a name
// that runs out first is the smaller. Values compare as follows:
// PrintableStrings with leading and trailing white space ignored, letters
// folded to lower case and each inner run of white space counting as one
// blank; IA5Strings of two emailAddress entries by length, then ignoring
// ASCII case; everything else by length, then byte for byte.
#pragma once

#include <openssl/x509.h>

// 0 when the names are equal under the rules above; otherwise the sign
// gives the order.
int ZIV_x509_name_cmp(const X509_NAME* a, const X509_NAME* b);
int ZIV_x509_name_cmp_internal(const X509_NAME* a, const X509_NAME* b);
// The order of a store's object list: by object type, then certificates by
// ZIV_x509_name_cmp of their subjects, CRLs by X509_CRL_cmp; others equal.
int ZIV_x509_object_cmp(const X509_OBJECT* const* a, const X509_OBJECT* const* b);
// OpenSSL's check_issued contract: 1 when the issuer issued the certificate
// (X509_check_issued, after taking a tolerantly equal issuer name as the
// issuer's subject), else 0. With the parameter flag 0x1 set (what was
// X509_V_FLAG_CB_ISSUER_CHECK; OpenSSL 3 defines that name as 0) a refusal
// is also shown to the verify callback, with the error and the current
// certificate set (OpenSSL 3 has no setter for the current issuer), and the
// callback's answer is returned. Never throws.
//
// OpenSSL 3's own X509_NAME_cmp already compares canonical forms (case
// folded, blanks collapsed, string types ignored), so a name this
// comparison calls equal is equal for OpenSSL too, and the renamed copy is
// only needed with libraries that compare names byte for byte. What the
// tolerant order changes under OpenSSL 3 is the store lookup: names that
// differ only in string type are different issuers here.
int ZIV_check_issued(X509_STORE_CTX* context, X509* certificate, X509* issuer);
