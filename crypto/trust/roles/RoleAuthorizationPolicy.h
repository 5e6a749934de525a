// RoleAuthorizationPolicy: the rules the general role test (RoleAuthorization.h)
// asks about one signer: which store grantor and revoker chains must reach,
// whose chains count at all, who holds a role by identity alone, and who may
// grant or withdraw a role. The parameters borrow everything for one call.
// Implementations are made per check on the caller's thread.
#pragma once

#include <openssl/x509.h>

#include "crypto/trust/roles/ZIVRole.h"

// One role certificate offered for a signer.
struct RoleAuthorizationParameter {
    const ZIVRole* role;
    STACK_OF(X509) * identityChain;  // the signer's verified chain
    X509* roleCertificate;
    STACK_OF(X509) * grantorChain;  // the verified chain of the role certificate's issuer
    STACK_OF(X509) * supporting;
};

// One indirect revocation of a role certificate.
struct RoleRevocationParameter {
    const ZIVRole* role;
    STACK_OF(X509) * identityChain;
    STACK_OF(X509) * supporting;
    X509* revokedCertificate;
    X509_CRL* revokingCRL;
    STACK_OF(X509) * revokerChain;        // the verified chain of the CRL's issuer
    STACK_OF(X509) * revokerSupporting;  // the CRL's supporting certificates
};

class RoleAuthorizationPolicy {
public:
    virtual X509_STORE* TrustedCertificates() const = 0;
    virtual bool IdentityHasStanding(STACK_OF(X509) * chain) const = 0;
    virtual bool RoleDerivesFromIdentity(const ZIVRole& role, STACK_OF(X509) * chain) const = 0;
    virtual bool RoleGrantIsAuthorized(const RoleAuthorizationParameter& parameter) const = 0;
    virtual bool RoleRevocationIsAuthorized(const RoleRevocationParameter& parameter) const = 0;

protected:
    // Never deleted through this interface.
    ~RoleAuthorizationPolicy() = default;
};
