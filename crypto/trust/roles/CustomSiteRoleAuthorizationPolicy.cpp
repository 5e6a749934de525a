/*
 * Answers the questions the role authorization code asks about custom-site roles: who has
 * standing, who holds a role directly, and who may grant or withdraw one. Grants and revocations
 * share one rule, applied to the grantor's or the revoker's chain. For the user role that rule can
 * call back into IsRoleAuthorized to look for the owner role, whose own rule depends on the chain
 * alone, so the nesting ends there.
 */
#include "crypto/trust/roles/CustomSiteRoleAuthorizationPolicy.h"

#include "crypto/trust/roles/OwnObjectIdentifiers.h"
#include "crypto/trust/roles/RoleAuthorization.h"
#include "crypto/trust/chainrules/IsCertificateAuthorizedToPublish.h"
#include "crypto/trust/chainrules/SiteCertificateFields.h"

namespace {

bool IsCustomSiteRole(const ZIVRole& role) {
    return role.extensionNID == ZIVRoleCustomSiteOwnerNID() || role.extensionNID == ZIVRoleCustomSiteUserNID();
}

}  // namespace

bool IsCustomSiteOwnerOrAdministratorChain(STACK_OF(X509) * chain) {
    // A null chain counts as 0 certificates and is refused, as are lengths such as 2 or 5. With 4,
    // the signer at index 0 decides.
    const int count = chain ? sk_X509_num(chain) : 0;
    if (count == 3) return true;
    return count == 4 && IsAdministrator(sk_X509_value(chain, 0));
}

bool CustomSiteRoleAuthorizationPolicy::IdentityHasStanding(STACK_OF(X509) * chain) const {
    return IsCertificateAuthorizedToPublish(*m_masthead, chain);
}

bool CustomSiteRoleAuthorizationPolicy::RoleDerivesFromIdentity(const ZIVRole& role, STACK_OF(X509) * chain) const {
    return IsCustomSiteRole(role) && IsCustomSiteOwnerOrAdministratorChain(chain);
}

bool CustomSiteRoleAuthorizationPolicy::MayGrantOrWithdraw(const ZIVRole& role, STACK_OF(X509) * chain,
                                                           STACK_OF(X509) * supporting) const {
    if (role.extensionNID == ZIVRoleCustomSiteOwnerNID()) return IsCustomSiteOwnerOrAdministratorChain(chain);
    // Roles other than the two custom-site ones are refused whoever asks, even the site owner.
    if (role.extensionNID != ZIVRoleCustomSiteUserNID()) return false;
    if (IsCustomSiteOwnerOrAdministratorChain(chain)) return true;
    // The holder of the site's owner role manages its users.
    const CustomSiteRoleAuthorizationPolicy policy(*m_masthead, m_trusted);
    // The owner role is built with the user role's context, so the question is about that same
    // site. The chain asking is now treated as the identity, with its own supporting certificates.
    return IsRoleAuthorized(CustomSiteOwnerRole(role.context), policy, chain, supporting);
}

bool CustomSiteRoleAuthorizationPolicy::RoleGrantIsAuthorized(const RoleAuthorizationParameter& parameter) const {
    return MayGrantOrWithdraw(*parameter.role, parameter.grantorChain, parameter.supporting);
}

bool CustomSiteRoleAuthorizationPolicy::RoleRevocationIsAuthorized(const RoleRevocationParameter& parameter) const {
    return MayGrantOrWithdraw(*parameter.role, parameter.revokerChain, parameter.revokerSupporting);
}
