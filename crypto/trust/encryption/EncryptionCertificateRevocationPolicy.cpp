/*
 * Decides whether the issuer of an indirect revocation list may speak for a masthead. The
 * constructor gathers root, registrar and owner of the authorized chains into a store and the
 * owners into a list; the test builds the issuer's chain against that store and looks for its
 * subject among the owners. A refusal is either false or an exception from chain building or the
 * revocation check.
 */
#include "crypto/trust/encryption/EncryptionCertificateRevocationPolicy.h"

#include "crypto/openssl/certificates/AutoX509_CRL.h"
#include "crypto/openssl/certificates/AutoX509_STORE_CTX.h"
#include "crypto/openssl/certificates/X509NameComparison.h"
#include "crypto/trust/roles/OwnExtensions.h"
#include "crypto/trust/signatures/X509RevocationStore.h"
#include "crypto/trust/chainrules/SiteCertificateFields.h"

namespace {

// Only a list signed by a site owner certificate (owner, registrar, root)
// speaks for the masthead.
constexpr int cOwnerChainLength = 3;

// Two authorized chains can share a root and registrar, so repeats are skipped; null stands for a
// position that a short chain does not have.
void AddOnce(X509_STORE* store, X509* certificate) {
    if (!certificate || X509_STOREContains(store, certificate)) return;
    AddToX509_STORE(store, certificate);
}

}  // namespace

EncryptionCertificateRevocationPolicy::EncryptionCertificateRevocationPolicy(const SignatureSet& mastheadSignatures)
    : m_store(NewX509_STORE()), m_owners(CreateX509Stack()) {
    X509_STORE_set_verify_cb(m_store, &AutoX509_STORE_CTX::IgnoreTimeErrorsWhenVerifying);
    for (size_t i = 0; i < mastheadSignatures.AuthorizedCount(); ++i) {
        STACK_OF(X509)* chain = mastheadSignatures.AuthorizedChain(i);
        AddOnce(m_store, RootCertificate(chain));
        AddOnce(m_store, RegistrarCertificate(chain));
        X509* owner = OwnerCertificate(chain);
        AddOnce(m_store, owner);
        if (owner) PushX509(m_owners, owner);
    }
}

bool EncryptionCertificateRevocationPolicy::IndirectRevocationIsAuthorized(X509*, X509_CRL* crl) const {
    AutoX509Stack supporting = GetSupportingCertificates(crl);
    if (supporting.Count() == 0) return false;
    X509* issuer = FindIssuingCertificate(crl, supporting);
    if (!issuer) return false;
    AutoX509Stack chain = BuildVerifiedChain(m_store, issuer, supporting, cPurposeAny);
    CheckRevocation(chain, X509RevocationStore::The());
    // A fourth certificate would put the list's issuer below the owner level, and such a list does
    // not count.
    if (chain.Count() != cOwnerChainLength) return false;
    const X509_NAME* issuerName = X509_get_subject_name(issuer);
    for (int i = 0; i < m_owners.Count(); ++i) {
        // Comparing subjects rather than whole certificates lets a reissued owner certificate with
        // the same subject match.
        if (ZIV_x509_name_cmp(issuerName, X509_get_subject_name(m_owners.At(i))) == 0) return true;
    }
    return false;
}
