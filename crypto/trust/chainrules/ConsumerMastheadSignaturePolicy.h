// ConsumerMastheadSignaturePolicy: the chain rule of consumer sites. A chain
// of 3 or 4 certificates whose registrar's first common name is exactly
// "Site Registration" and whose owner's "GatherURL:", "Sitename:" and first
// organization equal the masthead's gather URL, site name and organization
// (equal empty values pass; the serial number is not looked at). The
// header set is not owned.
#pragma once

#include <openssl/x509.h>

#include "crypto/trust/chainrules/MastheadChainRule.h"
#include "foundation/bytes/ConstData.h"

// "Site Registration".
ConstData ConsumerSiteRegistrarName();

class ConsumerMastheadSignaturePolicy : public MastheadChainRule {
public:
    ConsumerMastheadSignaturePolicy() = default;
    using MastheadChainRule::operator();

    // Throws MastheadChainLengthRefused, MastheadRegistrarRefused,
    // MastheadOwnerMissing, MastheadOwnerGatherURLMismatch,
    // MastheadOwnerSiteNameMismatch, MastheadOwnerOrganizationMismatch, in
    // the order the rule tests.
    void CheckCertificateChain(STACK_OF(X509) * chain) const override;
    void CheckSiteRegistrar(X509* registrar) const override;
    void CheckSiteOwner(X509* owner) const override;
};
