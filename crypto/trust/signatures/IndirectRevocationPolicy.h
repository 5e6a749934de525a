// IndirectRevocationPolicy: the caller's rule for revocation lists that a
// stored CRL carries in the name of other issuers: such a list counts only
// when the policy accepts the CRL that carried it. The store calls it with
// its own lock held, so a policy may consult the store again on the same
// thread but must not wait for another thread that uses the store.
#pragma once

#include <openssl/x509.h>

class IndirectRevocationPolicy {
public:
    virtual ~IndirectRevocationPolicy() = default;
    // True when the revocation of the certificate through a list carried by
    // the source CRL is to be believed. An exception counts as false.
    virtual bool IndirectRevocationIsAuthorized(X509* certificate, X509_CRL* source) const = 0;
};
