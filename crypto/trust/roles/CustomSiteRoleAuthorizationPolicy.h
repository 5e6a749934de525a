// CustomSiteRoleAuthorizationPolicy: the role rules of custom sites. A chain
// has standing when it may publish under the verified masthead (its
// registrar and owner are those of one of the masthead's authorized chains);
// the site owner (a chain of 3) and administrators under it (a chain of 4
// whose signer's "Type:" is absent or "Administrator") hold both custom-site
// roles directly; they grant and withdraw both roles, and a holder of a
// site's owner role may also grant and withdraw its user role. Borrows the
// masthead's signature set and the store for one check; the caller's thread.
#pragma once

#include <openssl/x509.h>

#include "crypto/trust/roles/RoleAuthorizationPolicy.h"
#include "crypto/trust/signatures/SignatureSet.h"

class CustomSiteRoleAuthorizationPolicy final : public RoleAuthorizationPolicy {
public:
    CustomSiteRoleAuthorizationPolicy(const SignatureSet& mastheadSignatures, X509_STORE* trusted)
        : m_masthead(&mastheadSignatures), m_trusted(trusted) {}

    X509_STORE* TrustedCertificates() const override { return m_trusted; }
    bool IdentityHasStanding(STACK_OF(X509) * chain) const override;
    // The context of the role is not compared: the owner owns every custom site.
    bool RoleDerivesFromIdentity(const ZIVRole& role, STACK_OF(X509) * chain) const override;
    bool RoleGrantIsAuthorized(const RoleAuthorizationParameter& parameter) const override;
    bool RoleRevocationIsAuthorized(const RoleRevocationParameter& parameter) const override;

private:
    bool MayGrantOrWithdraw(const ZIVRole& role, STACK_OF(X509) * chain, STACK_OF(X509) * supporting) const;

    const SignatureSet* m_masthead;
    X509_STORE* m_trusted;
};

// A chain of exactly 3 certificates (the site owner signs), or of exactly 4
// whose signer is an administrator under the owner.
bool IsCustomSiteOwnerOrAdministratorChain(STACK_OF(X509) * chain);
