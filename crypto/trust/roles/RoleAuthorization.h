// The general role test: whether a signer, known by its verified identity
// chain, holds a role, either by identity alone or through a role
// certificate among the supporting certificates that was issued to the
// signer's subject by somebody who may grant the role and was not withdrawn
// through an indirect revocation list. The policy decides who counts
// (RoleAuthorizationPolicy.h). Failures inside the search are contained: a
// role certificate whose grantor cannot be verified is skipped. Runs on the
// caller's thread; consults X509RevocationStore::The().
#pragma once

#include <openssl/x509.h>

#include "crypto/openssl/certificates/AutoX509Stack.h"
#include "crypto/trust/signatures/IndirectRevocationPolicy.h"
#include "crypto/trust/roles/RoleAuthorizationPolicy.h"
#include "crypto/trust/roles/ZIVRole.h"

// Only the policy's IdentityHasStanding on the identity chain may throw out
// of it; a null or empty supporting stack leaves the identity alone to decide.
bool IsRoleAuthorized(const ZIVRole& role, const RoleAuthorizationPolicy& policy, STACK_OF(X509) * identityChain,
                      STACK_OF(X509) * supporting);
// The candidate role certificate: issued to the identity's subject, granting
// the role, with no critical extension OpenSSL does not know, its grantor
// chain verified, with standing and not revoked, the certificate not
// indirectly revoked, and the grant authorized by the policy. The grantor
// chain's verification and revocation failures pass to the caller.
bool IsRoleAuthorizedByCertificate(const ZIVRole& role, const RoleAuthorizationPolicy& policy,
                                   STACK_OF(X509) * identityChain, STACK_OF(X509) * supporting, X509* candidate);

// The candidate issuer issued the certificate (X509_check_issued, a missing
// certificate-signing key usage tolerated) and the certificate's signature
// verifies with its key. Never throws.
bool IsAuthorizationGrantor(X509* certificate, X509* candidateIssuer);
// The first grantor of the certificate among the candidates; null when none.
X509* FindAuthorizationGrantor(X509* certificate, STACK_OF(X509) * candidates);
// The grantor's verified chain (grantor first) to the store, any purpose;
// null when there is no grantor or the revocation store revokes the
// certificate under that grantor. Throws the X509VerifyError family and
// CertificateRevoked for a revoked link of the grantor's chain.
AutoX509Stack BuildAuthorizationGrantorChain(X509* certificate, STACK_OF(X509) * supporting, X509_STORE* store);

// Whether an indirect revocation list withdraws the role certificate, counting
// only lists whose revoker the policy accepts (RolePolicyForwarder).
bool IsRoleGrantingCertificateIndirectlyRevoked(const ZIVRole& role, const RoleAuthorizationPolicy& policy,
                                                STACK_OF(X509) * identityChain, X509* roleCertificate,
                                                STACK_OF(X509) * supporting);

// The indirect-revocation rule of a role check: a list counts when the CRL
// that carries it brings its own issuing certificate among its supporting
// certificates, that issuer's chain verifies to the policy's store without a
// revoked link, the chain has standing and the policy authorizes the
// revocation. Borrows everything for one check.
class RolePolicyForwarder : public IndirectRevocationPolicy {
public:
    RolePolicyForwarder(const RoleAuthorizationPolicy& policy, const ZIVRole& role, STACK_OF(X509) * identityChain,
                        STACK_OF(X509) * supporting)
        : m_policy(&policy), m_role(&role), m_identityChain(identityChain), m_supporting(supporting) {}

    // Throws the chain verification's failures and CertificateRevoked, which
    // the revocation store counts as a refusal.
    bool IndirectRevocationIsAuthorized(X509* certificate, X509_CRL* crl) const override;

private:
    const RoleAuthorizationPolicy* m_policy;
    const ZIVRole* m_role;
    STACK_OF(X509) * m_identityChain;
    STACK_OF(X509) * m_supporting;
};
