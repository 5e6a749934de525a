#include "crypto/masthead/MastheadSignaturePolicy.h"

#include "crypto/trust/chainrules/ActionMastheadSignaturePolicy.h"
#include "crypto/trust/chainrules/ConsumerMastheadSignaturePolicy.h"
#include "crypto/trust/chainrules/VornixMastheadSignaturePolicy.h"
#include "foundation/errors/CaughtException.h"
#include "crypto/masthead/TavrelCertificate.h"
#include "crypto/masthead/UnacceptableMastheadType.h"

SignatureAcceptancePolicy& MastheadSignaturePolicy::operator()(const MastheadHeaderSet& headers,
                                                                MastheadTypeSet types) {
    ClearTrustedCertificates();
    X509* anchor = TavrelCertificate();
    m_hasAnchor = anchor != nullptr;
    if (anchor) AddTrustedCertificate(anchor);
    IgnoreTimeErrors();
    m_headers = &headers;
    m_types = types;
    return *this;
}

AutoX509Stack MastheadSignaturePolicy::BuildCertificateChain(X509_STORE* store, const X509Signer& signer) const {
    if (!m_hasAnchor) {
        RegisterExceptionCopier<NoBuiltInTrustAnchor>();
        throw NoBuiltInTrustAnchor();
    }
    return PKCS7SignaturePolicy::BuildCertificateChain(store, signer);
}

void MastheadSignaturePolicy::CheckAuthorization(const PKCS7SignaturePolicyParameter& parameter) const {
    if (m_headers) {
        if ((m_types & cConsumerSite) && ConsumerMastheadSignaturePolicy()(*m_headers).IsCertificateChainAuthorized(parameter.chain)) {
            return;
        }
        if ((m_types & cProductFamilySite) &&
            VornixMastheadSignaturePolicy()(*m_headers).IsCertificateChainAuthorized(parameter.chain)) {
            return;
        }
        if ((m_types & cActionSite) && ActionMastheadSignaturePolicy()(*m_headers).IsCertificateChainAuthorized(parameter.chain)) {
            return;
        }
    }
    RegisterExceptionCopier<UnacceptableMastheadType>();
    throw UnacceptableMastheadType();
}
