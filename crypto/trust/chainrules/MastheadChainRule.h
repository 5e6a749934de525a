// MastheadChainRule: what the three masthead chain rules (consumer,
// product-family, action site) share: the masthead header set they are bound
// to (not owned), the registrar and owner tests each rule defines, and the
// boolean answers made from those tests. One thread at a time.
#pragma once

#include <openssl/x509.h>

#include "crypto/trust/chainrules/CertificateChainAuthorizationPolicy.h"
#include "crypto/masthead/MastheadHeaderSet.h"

class MastheadChainRule : public CertificateChainAuthorizationPolicy {
public:
    // Binds the masthead's header set and returns the rule.
    CertificateChainAuthorizationPolicy& operator()(const MastheadHeaderSet& headers) {
        m_headers = &headers;
        return *this;
    }

    // Throw the rule's own MastheadChainRuleBroken classes.
    virtual void CheckSiteRegistrar(X509* registrar) const = 0;
    virtual void CheckSiteOwner(X509* owner) const = 0;
    // The same tests as answers: false where they throw.
    bool SiteRegistrarIsAuthorized(X509* registrar) const;
    bool SiteOwnerIsAuthorized(X509* owner) const;

protected:
    MastheadChainRule() = default;
    // The bound header set; null before the first binding.
    const MastheadHeaderSet* Headers() const { return m_headers; }

private:
    const MastheadHeaderSet* m_headers = nullptr;
};
