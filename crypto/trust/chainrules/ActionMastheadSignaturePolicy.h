// ActionMastheadSignaturePolicy: the chain rule of action sites. A chain
// of exactly 3 certificates whose registrar's first common name begins with
// "ActionSite Registrar:" and whose owner names the masthead's server: its
// "Server:" value is not empty and equals, ignoring letter case, the host of
// the masthead's gather URL; the owner has a first organization and a
// serial number other than 0. The header set is not owned.
#pragma once

#include <openssl/x509.h>

#include "crypto/trust/chainrules/MastheadChainRule.h"

class ActionMastheadSignaturePolicy : public MastheadChainRule {
public:
    ActionMastheadSignaturePolicy() = default;
    using MastheadChainRule::operator();

    // Throws MastheadChainLengthRefused, MastheadRegistrarRefused,
    // MastheadOwnerMissing, MastheadOwnerServerMismatch,
    // MastheadGatherURLWithoutHost, MastheadOwnerOrganizationMismatch,
    // MastheadOwnerSerialNumberZero, in the order the rule tests.
    void CheckCertificateChain(STACK_OF(X509) * chain) const override;
    void CheckSiteRegistrar(X509* registrar) const override;
    void CheckSiteOwner(X509* owner) const override;
};
