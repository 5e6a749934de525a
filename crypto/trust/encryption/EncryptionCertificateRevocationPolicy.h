// EncryptionCertificateRevocationPolicy: which indirect revocation lists
// count against the encryption certificate of a masthead. A list counts when
// the CRL carrying it brings its own issuing certificate among its
// supporting certificates, that issuer's chain verifies (validity periods
// ignored) in exactly 3 certificates to a root, registrar or owner of the
// masthead's authorized chains, no link of it is revoked, and the issuer's
// subject is that of one of the masthead's owners. Made per check from a
// signature set whose signers were authorized; the caller's thread.
#pragma once

#include "crypto/openssl/certificates/AutoX509Stack.h"
#include "crypto/openssl/certificates/AutoX509_STORE.h"
#include "crypto/trust/signatures/IndirectRevocationPolicy.h"
#include "crypto/trust/signatures/SignatureSet.h"

class EncryptionCertificateRevocationPolicy : public IndirectRevocationPolicy {
public:
    // Throws NewX509_STORE_Failed, AddToX509_STORE_Failed,
    // CreateX509StackFailed and PushX509Failed.
    explicit EncryptionCertificateRevocationPolicy(const SignatureSet& mastheadSignatures);

    // The certificate is not consulted. Throws the chain verification's
    // failures and CertificateRevoked, which the revocation store counts as
    // a refusal.
    bool IndirectRevocationIsAuthorized(X509* certificate, X509_CRL* crl) const override;

private:
    AutoX509_STORE m_store;
    AutoX509Stack m_owners;
};
