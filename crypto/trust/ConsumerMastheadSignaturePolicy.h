// ConsumerMastheadSignaturePolicy: the chain rule of consumer sites. A chain
// of 3 or 4 certificates whose registrar's first common name is exactly
// "Site Registration" and whose owner's "GatherURL:", "Sitename:" and first
// organization equal the masthead's gather URL, site name and organization
// (equal empty values pass; the serial number is not looked at). The
// header set is not owned.
#pragma once

#include <openssl/x509.h>

#include "crypto/trust/CertificateChainAuthorizationPolicy.h"
#include "foundation/bytes/ConstData.h"
#include "sites/masthead/MastheadHeaderSet.h"

// "Site Registration".
ConstData ConsumerSiteRegistrarName();

class ConsumerMastheadSignaturePolicy : public CertificateChainAuthorizationPolicy {
public:
    ConsumerMastheadSignaturePolicy() = default;
    CertificateChainAuthorizationPolicy& operator()(const MastheadHeaderSet& headers) {
        m_headers = &headers;
        return *this;
    }

    // Throws MastheadChainLengthRefused, MastheadRegistrarRefused,
    // MastheadOwnerMissing, MastheadOwnerGatherURLMismatch,
    // MastheadOwnerSiteNameMismatch, MastheadOwnerOrganizationMismatch, in
    // the order the rule tests.
    void CheckCertificateChain(STACK_OF(X509) * chain) const override;
    void CheckSiteRegistrar(X509* registrar) const;
    void CheckSiteOwner(X509* owner) const;
    bool SiteRegistrarIsAuthorized(X509* registrar) const;
    bool SiteOwnerIsAuthorized(X509* owner) const;

private:
    const MastheadHeaderSet* m_headers = nullptr;
};
