/*
 * Gives the throwing check a boolean form: returning normally means true, a
 * MastheadChainRuleBroken means false.
 */
#include "crypto/trust/chainrules/CertificateChainAuthorizationPolicy.h"

#include "crypto/trust/chainrules/MastheadChainRuleBroken.h"

bool CertificateChainAuthorizationPolicy::IsCertificateChainAuthorized(STACK_OF(X509) * chain) const {
    try {
        CheckCertificateChain(chain);
        return true;
    } catch (const MastheadChainRuleBroken&) {
        return false;
    }
}
