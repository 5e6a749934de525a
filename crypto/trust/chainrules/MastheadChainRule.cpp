/*
 * Turns the throwing registrar and owner tests of a derived rule into booleans. A
 * MastheadChainRuleBroken, or a class derived from it, becomes false; other exceptions pass
 * through to the caller.
 */
#include "crypto/trust/chainrules/MastheadChainRule.h"

#include "crypto/trust/chainrules/MastheadChainRuleBroken.h"

bool MastheadChainRule::SiteRegistrarIsAuthorized(X509* registrar) const {
    try {
        CheckSiteRegistrar(registrar);
        return true;
    } catch (const MastheadChainRuleBroken&) {
        return false;
    }
}

bool MastheadChainRule::SiteOwnerIsAuthorized(X509* owner) const {
    try {
        CheckSiteOwner(owner);
        return true;
    } catch (const MastheadChainRuleBroken&) {
        return false;
    }
}
