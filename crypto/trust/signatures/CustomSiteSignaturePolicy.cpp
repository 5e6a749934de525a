/*
 * Decides whether a signer may sign a custom site's content, with trust taken from a masthead's
 * authorized chains. The constructor fills the trusted store; the base class's AuthorizeSigner
 * then runs the overridden steps. BuildCertificateChain leaves the signer's supporting
 * certificates in m_lastSupporting, where CheckAuthorization searches for role certificates, so
 * the two must run in that order for the same signer.
 */
#include "crypto/trust/signatures/CustomSiteSignaturePolicy.h"

#include "crypto/openssl/certificates/AutoX509_STORE.h"
#include "foundation/errors/CaughtException.h"
#include "crypto/trust/roles/CustomSiteRoleAuthorizationPolicy.h"
#include "crypto/trust/signatures/OwnSignedAttributes.h"
#include "crypto/trust/roles/RoleAuthorization.h"
#include "crypto/trust/chainrules/SiteCertificateFields.h"

CustomSiteSignaturePolicy::CustomSiteSignaturePolicy(const SignatureSet& mastheadSignatures, ConstData siteName,
                                                     CustomSiteSignerType signerType)
    : m_masthead(&mastheadSignatures),
      m_siteName(reinterpret_cast<const char*>(siteName.Start()), siteName.Length()),
      m_signerType(signerType) {
    // Lets a signature set copy this refusal and report it later as the cause.
    RegisterExceptionCopier<CustomSiteCertificateChainIsUnauthorized>();
    for (size_t i = 0; i < mastheadSignatures.AuthorizedCount(); ++i) {
        STACK_OF(X509)* chain = mastheadSignatures.AuthorizedChain(i);
        AddTrustedCertificate(RootCertificate(chain));
        AddTrustedCertificate(RegistrarCertificate(chain));
        AddTrustedCertificate(OwnerCertificate(chain));
    }
    IgnoreTimeErrors();
}

AutoX509Stack CustomSiteSignaturePolicy::BuildCertificateChain(X509_STORE* store, const X509Signer& signer) const {
    m_lastSupporting = signer.supporting;
    return BuildVerifiedChain(store, signer.certificate, signer.supporting, cPurposeSMIMESign);
}

void CustomSiteSignaturePolicy::CheckIntent(PKCS7_SIGNER_INFO* signerInfo) const {
    // With false, a signer without the attribute passes; only one that names a different site is
    // refused.
    CheckZIVIntendedSite(signerInfo, ConstData(m_siteName), false);
}

void CustomSiteSignaturePolicy::CheckAuthorization(const PKCS7SignaturePolicyParameter& parameter) const {
    const CustomSiteRoleAuthorizationPolicy roles(*m_masthead, TrustedStore());
    const ConstData site(m_siteName);
    if (m_signerType == cCustomSiteOwnersOnly || m_signerType == cCustomSiteOwnersAndUsers) {
        if (IsRoleAuthorized(CustomSiteOwnerRole(site), roles, parameter.chain, m_lastSupporting)) return;
    }
    // Reached only when the owner role was not found. Under cCustomSiteOwnersOnly a signer holding
    // just the user role falls through to the throw.
    if (m_signerType == cCustomSiteOwnersAndUsers) {
        if (IsRoleAuthorized(CustomSiteUserRole(site), roles, parameter.chain, m_lastSupporting)) return;
    }
    throw CustomSiteCertificateChainIsUnauthorized();
}
