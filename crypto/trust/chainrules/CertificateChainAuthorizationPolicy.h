// CertificateChainAuthorizationPolicy: one chain rule of mastheads, asked
// whether a verified signer chain (signer first, trust anchor last) may
// sign the masthead whose header values the rule is bound to. A rule is
// made on the stack for one check and only reads; any thread.
#pragma once

#include <openssl/x509.h>

class CertificateChainAuthorizationPolicy {
public:
    virtual ~CertificateChainAuthorizationPolicy() = default;
    // The rule's answer; never throws, a chain of the wrong shape is false.
    virtual bool IsCertificateChainAuthorized(STACK_OF(X509) * chain) const;
    // The same rule, throwing the exception of the first step the chain
    // breaks (a MastheadChainRuleBroken); returns when it holds.
    virtual void CheckCertificateChain(STACK_OF(X509) * chain) const = 0;
};
