// MastheadSignaturePolicy: the signature policy of mastheads. It trusts
// only the built-in anchor (TavrelCertificate), ignores validity-period
// errors, and accepts a verified chain when a chain rule of an accepted
// masthead type authorizes it against the masthead's header values: the
// consumer rule (type 8), then the product-family rule (1), then the
// action-site rule (2). The header set is read when the signers are
// authorized, after the masthead streamed; it must outlive the policy's use.
// One thread at a time.
#pragma once

#include "crypto/trust/signatures/PKCS7SignaturePolicy.h"
#include "crypto/masthead/MastheadHeaderSet.h"
#include "crypto/masthead/MastheadTypeSet.h"

class MastheadSignaturePolicy : public PKCS7SignaturePolicy {
public:
    // No trusted certificate yet.
    MastheadSignaturePolicy() = default;

    // Makes the built-in anchor the only trusted certificate (none when the
    // build has none), ignores time errors, binds both and returns the policy.
    // Throws BuiltInTrustAnchorUnreadable.
    SignatureAcceptancePolicy& operator()(const MastheadHeaderSet& headers, MastheadTypeSet types);

    // Without an anchor: throws NoBuiltInTrustAnchor, so the refusal says why.
    AutoX509Stack BuildCertificateChain(X509_STORE* store, const X509Signer& signer) const override;
    // Returns to accept; throws UnacceptableMastheadType to reject.
    void CheckAuthorization(const PKCS7SignaturePolicyParameter& parameter) const override;

private:
    const MastheadHeaderSet* m_headers = nullptr;
    MastheadTypeSet m_types = 0;
    bool m_hasAnchor = false;
};
