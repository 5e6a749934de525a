// VornixMastheadSignaturePolicy: the chain rule of product-family sites. A
// chain of exactly 3 certificates whose registrar's first common name begins
// with "VornixSite Registrar:" and whose owner repeats the masthead: its
// "Sitename:", "GatherURL:" and first organization equal the masthead's
// site name, gather URL and organization (byte for byte), none of the three
// is empty, and its serial number is not 0. The header set is not owned.
#pragma once

#include <openssl/x509.h>

#include "crypto/trust/chainrules/MastheadChainRule.h"

class VornixMastheadSignaturePolicy : public MastheadChainRule {
public:
    VornixMastheadSignaturePolicy() = default;
    using MastheadChainRule::operator();

    // Throws MastheadChainLengthRefused, MastheadRegistrarRefused,
    // MastheadOwnerMissing, MastheadOwnerSiteNameMismatch,
    // MastheadOwnerGatherURLMismatch, MastheadOwnerOrganizationMismatch,
    // MastheadHeaderValueEmpty, MastheadOwnerSerialNumberZero, in the order
    // the rule tests.
    void CheckCertificateChain(STACK_OF(X509) * chain) const override;
    void CheckSiteRegistrar(X509* registrar) const override;
    void CheckSiteOwner(X509* owner) const override;
};
