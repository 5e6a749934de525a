// CustomSiteSignaturePolicy: the signature policy of custom-site content
// (the signed file lists gathered for a custom site). It trusts the root,
// registrar and owner certificates of the verified masthead's authorized
// chains, ignores validity-period errors, builds chains with the tolerant
// name comparison, refuses a signer whose intended-site attribute names
// another site, and accepts a signer that holds the site's owner role (or,
// when users may sign, its user role) under the custom-site role rules.
// The masthead's signature set must outlive the policy. One thread at a time.
#pragma once

#include <string>

#include "crypto/trust/signatures/PKCS7SignaturePolicy.h"
#include "crypto/trust/signatures/SignatureSet.h"
#include "foundation/errors/DebuggableException.h"

// A verified custom-site signer holds none of the roles required.
ZIV_EXCEPTION_CLASS(CustomSiteCertificateChainIsUnauthorized, DebuggableException);

enum CustomSiteSignerType : int {
    cCustomSiteOwnersOnly = 0,
    cCustomSiteOwnersAndUsers = 1,
};

class CustomSiteSignaturePolicy : public PKCS7SignaturePolicy {
public:
    // Throws the store's failures (AddToX509_STORE_Failed).
    CustomSiteSignaturePolicy(const SignatureSet& mastheadSignatures, ConstData siteName,
                              CustomSiteSignerType signerType);

    // Remembers the signer's supporting certificates for CheckAuthorization.
    AutoX509Stack BuildCertificateChain(X509_STORE* store, const X509Signer& signer) const override;
    // Throws IntendedSiteDoesNotMatch for an attribute naming another site.
    void CheckIntent(PKCS7_SIGNER_INFO* signerInfo) const override;
    // Throws CustomSiteCertificateChainIsUnauthorized.
    void CheckAuthorization(const PKCS7SignaturePolicyParameter& parameter) const override;

private:
    const SignatureSet* m_masthead;
    std::string m_siteName;
    CustomSiteSignerType m_signerType;
    mutable STACK_OF(X509) * m_lastSupporting = nullptr;
};
