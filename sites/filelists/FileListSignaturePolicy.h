// FileListSignaturePolicy: who may sign a site's file list. Its trusted
// certificates are those of the chains that authorized the site's masthead
// (root, registrar and owner of each), with validity periods not enforced;
// a signer's chain must match one of the masthead's chains by registrar and
// owner (CheckCertificateAuthorizedToPublish). On an action site (the action
// site or an operator site) a signer below the owner (a chain of 4) must be
// the operator site's own operator (its certificate's serial number), or an
// administrator ("Type:" absent, empty or "Administrator"). With the action
// checks on (the action manager's use) a signer marked as not authorized for
// actions is refused, and with an intended site a signature meant for
// another site is refused. The masthead's signature set must outlive the
// policy's use; one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "crypto/trust/signatures/PKCS7SignaturePolicy.h"
#include "crypto/trust/signatures/SignatureSet.h"

class FileListSignaturePolicy : public PKCS7SignaturePolicy {
public:
    // The operator site flag and the operator number are kept only for an
    // action site. A null intended site requires none.
    FileListSignaturePolicy(bool actionSite, uint32_t operatorSequenceNumber, bool operatorSite,
                            bool checkActionAuthorization, const char* intendedSite = nullptr);

    // Trusts the root, registrar and owner of every authorized chain of the
    // masthead's set, in order, and keeps the set; validity periods of chain
    // certificates are no failure from now on.
    void SetKeys(const SignatureSet& masthead);
    // Forgets the set and every trusted certificate.
    void ClearKeys();

    // ActionAuthorizationDenied, IntendedSiteDoesNotMatch (when those checks
    // are on; an absent attribute passes).
    void CheckIntent(PKCS7_SIGNER_INFO* signerInfo) const override;
    // NoMastheadSignatureAvailable without keys, CertificateNotAuthorizedToPublish,
    // FileListSignatureAuthorizationDenied (the operator rule).
    void CheckAuthorization(const PKCS7SignaturePolicyParameter& parameter) const override;

private:
    const SignatureSet* m_keys = nullptr;
    bool m_actionSite;
    bool m_operatorSite = false;
    uint32_t m_operatorSequenceNumber = 0;
    bool m_checkActionAuthorization;
    std::optional<std::string> m_intendedSite;
};
