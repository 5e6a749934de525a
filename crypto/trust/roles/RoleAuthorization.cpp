/*
 * Decides whether an identity holds a role, either directly through its chain or through a role
 * certificate among the supporting ones. The policy object supplies the rules, while this code
 * finds the grantor, verifies its chain and checks revocation. For indirect revocation the store
 * is given a RolePolicyForwarder, which verifies the revoker's chain and puts the question back to
 * the same policy. A policy may itself call IsRoleAuthorized again for another role.
 */
#include "crypto/trust/roles/RoleAuthorization.h"

#include <openssl/x509v3.h>

#include "crypto/openssl/certificates/AutoX509.h"
#include "crypto/openssl/certificates/AutoX509_STORE.h"
#include "crypto/openssl/certificates/X509VerifyError.h"
#include "crypto/trust/roles/OwnExtensions.h"
#include "crypto/trust/signatures/X509RevocationStore.h"
#include "foundation/errors/DebuggableException.h"

namespace {

// The subject of the identity's end-entity certificate is the candidate's.
bool IssuedToIdentity(STACK_OF(X509) * identityChain, X509* candidate) {
    // Index 0 is the end-entity certificate. Only subject names are compared, so the role
    // certificate may carry a different key from the identity's.
    if (!identityChain || sk_X509_num(identityChain) < 1 || !candidate) return false;
    X509* identity = sk_X509_value(identityChain, 0);
    if (!identity) return false;
    const X509_NAME* identitySubject = X509_get_subject_name(identity);
    const X509_NAME* candidateSubject = X509_get_subject_name(candidate);
    if (!identitySubject || !candidateSubject) return false;
    return X509_NAME_cmp(identitySubject, candidateSubject) == 0;
}

// OpenSSL sets EXFLAG_CRITICAL for a critical extension it does not support:
// a role certificate with one is never believed.
bool HasUnknownCriticalExtension(X509* certificate) {
    // The flags are filled in when the extensions are parsed, so the parse is forced before they
    // are read.
    CacheExtensions(certificate);
    return (X509_get_extension_flags(certificate) & EXFLAG_CRITICAL) != 0;
}

}  // namespace

bool IsRoleAuthorized(const ZIVRole& role, const RoleAuthorizationPolicy& policy, STACK_OF(X509) * identityChain,
                      STACK_OF(X509) * supporting) {
    // This check stands outside the try blocks, so its exceptions reach the caller, whereas those
    // from the steps below only count as a missing grant.
    if (!policy.IdentityHasStanding(identityChain)) return false;
    try {
        if (policy.RoleDerivesFromIdentity(role, identityChain)) return true;
    } catch (const DebuggableException&) {
        // Counts as not derived; role certificates may still grant it.
    } catch (const X509VerifyGenericError&) {
        // A chain that does not verify derives nothing either.
    }
    const int count = supporting ? sk_X509_num(supporting) : 0;
    // Candidates are tried in stack order and the first that grants the role is enough; a null
    // stack simply offers none.
    for (int i = 0; i < count; ++i) {
        try {
            if (IsRoleAuthorizedByCertificate(role, policy, identityChain, supporting, sk_X509_value(supporting, i)))
                return true;
        } catch (const DebuggableException&) {
            // This candidate's grantor could not be verified; the next may.
        } catch (const X509VerifyGenericError&) {
            // Its chain did not verify; the next candidate may.
        }
    }
    return false;
}

bool IsRoleAuthorizedByCertificate(const ZIVRole& role, const RoleAuthorizationPolicy& policy,
                                   STACK_OF(X509) * identityChain, STACK_OF(X509) * supporting, X509* candidate) {
    // The checks on the certificate itself come first, so that no chain is built or verified for a
    // candidate that cannot apply.
    if (!IssuedToIdentity(identityChain, candidate)) return false;
    if (!GrantsRole(candidate, role)) return false;
    if (HasUnknownCriticalExtension(candidate)) return false;
    // Verification errors are not caught here. IsRoleAuthorized skips such a candidate, but a
    // direct caller has to expect the exception.
    AutoX509Stack grantorChain = BuildAuthorizationGrantorChain(candidate, supporting, policy.TrustedCertificates());
    if (grantorChain.IsEmpty()) return false;
    // The grantor must meet the same standing test as the identity; a chain that merely verifies
    // is not enough.
    if (!policy.IdentityHasStanding(grantorChain)) return false;
    if (IsRoleGrantingCertificateIndirectlyRevoked(role, policy, identityChain, candidate, supporting)) return false;
    return policy.RoleGrantIsAuthorized({&role, identityChain, candidate, grantorChain, supporting});
}

bool IsAuthorizationGrantor(X509* certificate, X509* candidateIssuer) {
    if (!certificate || !candidateIssuer) return false;
    // This compares names and identifiers only; the signature check below proves that the issuer's
    // key really signed the certificate.
    const int issued = X509_check_issued(candidateIssuer, certificate);
    // A grantor's certificate need not allow certificate signing.
    if (issued != X509_V_OK && issued != X509_V_ERR_KEYUSAGE_NO_CERTSIGN) return false;
    EVP_PKEY* key = X509_get0_pubkey(candidateIssuer);
    // X509_verify gives 0 for a bad signature and can give a negative value on error, so only 1 is
    // accepted.
    return key && X509_verify(certificate, key) == 1;
}

// The result still belongs to the candidates stack and must not be freed or used after that stack
// is gone.
X509* FindAuthorizationGrantor(X509* certificate, STACK_OF(X509) * candidates) {
    const int count = candidates ? sk_X509_num(candidates) : 0;
    for (int i = 0; i < count; ++i) {
        X509* candidate = sk_X509_value(candidates, i);
        if (IsAuthorizationGrantor(certificate, candidate)) return candidate;
    }
    return nullptr;
}

AutoX509Stack BuildAuthorizationGrantorChain(X509* certificate, STACK_OF(X509) * supporting, X509_STORE* store) {
    X509* grantor = FindAuthorizationGrantor(certificate, supporting);
    if (!grantor) return AutoX509Stack();
    const X509RevocationStore& revocations = X509RevocationStore::The();
    // The chain built below starts at the grantor and does not contain the role certificate, so
    // that certificate's own revocation has to be checked separately.
    if (revocations.IsRevoked(certificate, grantor)) return AutoX509Stack();
    AutoX509Stack chain = BuildVerifiedChain(store, grantor, supporting, cPurposeAny);
    // The result is not returned, so a revoked member can only be reported by an exception.
    CheckRevocation(chain, revocations);
    return chain;
}

bool IsRoleGrantingCertificateIndirectlyRevoked(const ZIVRole& role, const RoleAuthorizationPolicy& policy,
                                                STACK_OF(X509) * identityChain, X509* roleCertificate,
                                                STACK_OF(X509) * supporting) {
    // The forwarder carries the role, identity and supporting certificates that the store does not
    // know, and it lives only for this call.
    const RolePolicyForwarder forwarder(policy, role, identityChain, supporting);
    return X509RevocationStore::The().IsIndirectlyRevoked(roleCertificate, forwarder);
}

bool RolePolicyForwarder::IndirectRevocationIsAuthorized(X509* certificate, X509_CRL* crl) const {
    AutoX509Stack crlSupporting = GetSupportingCertificates(crl);
    // Without readable supporting certificates the revoker cannot be identified, so the list is
    // not accepted as a revocation.
    if (crlSupporting.Count() == 0) return false;
    X509* issuer = FindIssuingCertificate(crl, crlSupporting);
    if (!issuer) return false;
    AutoX509Stack revokerChain = BuildVerifiedChain(m_policy->TrustedCertificates(), issuer, crlSupporting, cPurposeAny);
    CheckRevocation(revokerChain, X509RevocationStore::The());
    // A revoker is held to the same standing as a grantor before the policy is asked about the
    // role.
    if (!m_policy->IdentityHasStanding(revokerChain)) return false;
    // Both supporting sets are passed on: the identity's own and the one carried in the CRL, which
    // belongs to the revoker.
    return m_policy->RoleRevocationIsAuthorized(
        {m_role, m_identityChain, m_supporting, certificate, crl, revokerChain, crlSupporting});
}
