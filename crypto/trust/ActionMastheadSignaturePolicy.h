// ActionMastheadSignaturePolicy: the chain rule of action sites. A chain
// of exactly 3 certificates whose registrar's first common name begins with
// "ActionSite Registrar:" and whose owner names the masthead's server: its
// "Server:" value is not empty and equals, ignoring letter case, the host of
// the masthead's gather URL; the owner has a first organization and a
// serial number other than 0. The header set is not owned.
#pragma once

#include <openssl/x509.h>

#include "crypto/trust/CertificateChainAuthorizationPolicy.h"
#include "sites/masthead/MastheadHeaderSet.h"

class ActionMastheadSignaturePolicy : public CertificateChainAuthorizationPolicy {
public:
    ActionMastheadSignaturePolicy() = default;
    CertificateChainAuthorizationPolicy& operator()(const MastheadHeaderSet& headers) {
        m_headers = &headers;
        return *this;
    }

    // Throws MastheadChainLengthRefused, MastheadRegistrarRefused,
    // MastheadOwnerMissing, MastheadOwnerServerMismatch,
    // MastheadGatherURLWithoutHost, MastheadOwnerOrganizationMismatch,
    // MastheadOwnerSerialNumberZero, in the order the rule tests.
    void CheckCertificateChain(STACK_OF(X509) * chain) const override;
    void CheckSiteRegistrar(X509* registrar) const;
    void CheckSiteOwner(X509* owner) const;
    bool SiteRegistrarIsAuthorized(X509* registrar) const;
    bool SiteOwnerIsAuthorized(X509* owner) const;

private:
    const MastheadHeaderSet* m_headers = nullptr;
};
