/*
 * Turns the throwing check into a yes or no, counting a MastheadChainRuleBroken as no.
 */
#include "crypto/trust/CertificateChainAuthorizationPolicy.h"

#include "crypto/trust/MastheadChainRuleBroken.h"

bool CertificateChainAuthorizationPolicy::IsCertificateChainAuthorized(STACK_OF(X509) * chain) const {
    try {
        CheckCertificateChain(chain);
        return true;
    } catch (const MastheadChainRuleBroken&) {
        return false;
    }
}
