/*
 * Decides whether a signer may vouch for a site's file list, in two separate checks over state set
 * beforehand. The constructor fixes the site rules; SetKeys then supplies the masthead's chains,
 * which serve both as the source of trusted certificates and as the set CheckAuthorization
 * compares a signer's chain with. CheckIntent needs no keys and looks only at the signer info.
 */
#include "sites/filelists/FileListSignaturePolicy.h"

#include "crypto/trust/signatures/OwnSignedAttributes.h"
#include "foundation/errors/CaughtException.h"
#include "sites/filelists/FileListSignatureAuthorizationDenied.h"
#include "crypto/trust/chainrules/IsCertificateAuthorizedToPublish.h"
#include "sites/filelists/NoMastheadSignatureAvailable.h"
#include "crypto/trust/chainrules/SiteCertificateFields.h"

namespace {

// Owner, registrar and root: a list the owner signed itself.
constexpr int cOwnerChainLength = 3;

}  // namespace

FileListSignaturePolicy::FileListSignaturePolicy(bool actionSite, uint32_t operatorSequenceNumber, bool operatorSite,
                                                 bool checkActionAuthorization, const char* intendedSite)
    : m_actionSite(actionSite), m_checkActionAuthorization(checkActionAuthorization) {
    if (actionSite) {
        m_operatorSite = operatorSite;
        m_operatorSequenceNumber = operatorSequenceNumber;
    }
    if (intendedSite) m_intendedSite = intendedSite;
}

void FileListSignaturePolicy::SetKeys(const SignatureSet& masthead) {
    // Clearing first keeps a second call from leaving the previous masthead's certificates
    // trusted.
    ClearTrustedCertificates();
    m_keys = &masthead;
    for (size_t i = 0; i < masthead.AuthorizedCount(); ++i) {
        STACK_OF(X509)* chain = masthead.AuthorizedChain(i);
        for (X509* certificate : {RootCertificate(chain), RegistrarCertificate(chain), OwnerCertificate(chain)}) {
            if (certificate) AddTrustedCertificate(certificate);
        }
    }
    IgnoreTimeErrors();
}

void FileListSignaturePolicy::ClearKeys() {
    m_keys = nullptr;
    ClearTrustedCertificates();
}

void FileListSignaturePolicy::CheckIntent(PKCS7_SIGNER_INFO* signerInfo) const {
    if (m_checkActionAuthorization) CheckZIVActionAuthorization(signerInfo, false);
    if (m_intendedSite) CheckZIVIntendedSite(signerInfo, ConstData(*m_intendedSite), false);
}

void FileListSignaturePolicy::CheckAuthorization(const PKCS7SignaturePolicyParameter& parameter) const {
    RegisterExceptionCopier<NoMastheadSignatureAvailable>();
    RegisterExceptionCopier<FileListSignatureAuthorizationDenied>();
    if (!m_keys) throw NoMastheadSignatureAvailable();
    CheckCertificateAuthorizedToPublish(*m_keys, parameter.chain);
    // Off an action site the publish check alone decides. On one, a chain of 3 also ends here,
    // while a chain of 4 goes on to the operator rules.
    if (!m_actionSite || sk_X509_num(parameter.chain) == cOwnerChainLength) return;
    X509* signer = sk_X509_value(parameter.chain, 0);
    // The number counts only with the operator flag set, so on an action site without that flag a
    // matching serial number gives no right.
    if (m_operatorSite && SerialNumber(signer) == m_operatorSequenceNumber) return;
    if (AdministratorType(signer).IsEmpty()) return;
    if (IsAdministrator(signer)) return;
    throw FileListSignatureAuthorizationDenied();
}
