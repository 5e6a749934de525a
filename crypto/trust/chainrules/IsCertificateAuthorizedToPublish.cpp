/*
 * Compares a signer chain with a masthead's authorized chains and answers yes or no, or throws for
 * callers that want a failure. Chains are read by position from the root end, so registrar and
 * owner line up even when the lengths differ. Signatures are not verified here.
 */
#include "crypto/trust/chainrules/IsCertificateAuthorizedToPublish.h"

#include "crypto/openssl/certificates/AutoX509.h"
#include "foundation/errors/CaughtException.h"
#include "crypto/trust/chainrules/CertificateNotAuthorizedToPublish.h"
#include "crypto/trust/chainrules/SiteCertificateFields.h"

namespace {

constexpr int cShortestPublisherChain = 3;
// With 4 certificates, signer first, the owner is at index 1 and the registrar at index 2; with 3
// the owner is itself the signer at index 0.
constexpr int cLongestPublisherChain = 4;

bool SameRegistrar(X509* a, X509* b) {
    if (X509_cmp(a, b) == 0) return true;
    return FirstCommonName(a) == FirstCommonName(b);
}

// A reissued owner certificate with the same key, serial number and gather
// URL is the same owner.
bool SameOwner(X509* a, X509* b) {
    if (X509_cmp(a, b) == 0) return true;
    return SerialNumbersAreEqual(a, b) && PublicKeysAreEqual(a, b) && GatherURL(a) == GatherURL(b);
}

}  // namespace

bool IsCertificateAuthorizedToPublish(const PKCS7SignatureSet& masthead, STACK_OF(X509) * chain) {
    if (!chain) return false;
    const int count = sk_X509_num(chain);
    if (count < cShortestPublisherChain || count > cLongestPublisherChain) return false;
    X509* registrar = RegistrarCertificate(chain);
    X509* owner = OwnerCertificate(chain);
    for (size_t i = 0; i < masthead.AuthorizedCount(); ++i) {
        STACK_OF(X509)* authorized = masthead.AuthorizedChain(i);
        // A shorter chain has no owner position and OwnerCertificate would return null, so it is
        // passed over before the comparison.
        if (sk_X509_num(authorized) < cShortestPublisherChain) continue;
        if (SameRegistrar(RegistrarCertificate(authorized), registrar) && SameOwner(OwnerCertificate(authorized), owner)) {
            return true;
        }
    }
    return false;
}

void CheckCertificateAuthorizedToPublish(const PKCS7SignatureSet& masthead, STACK_OF(X509) * chain) {
    if (IsCertificateAuthorizedToPublish(masthead, chain)) return;
    RegisterExceptionCopier<CertificateNotAuthorizedToPublish>();
    throw CertificateNotAuthorizedToPublish();
}
