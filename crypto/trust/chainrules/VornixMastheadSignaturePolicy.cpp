/*
 * Refuses a signer chain by throwing at the first test it fails: length, then registrar, then
 * owner. The expected owner values come from the header set bound through the base class, so a
 * chain can pass only after binding. The registrar and owner tests also serve the base class's
 * boolean answers.
 */
#include "crypto/trust/chainrules/VornixMastheadSignaturePolicy.h"

#include "crypto/openssl/certificates/AutoX509.h"
#include "crypto/trust/chainrules/MastheadChainLengthRefused.h"
#include "crypto/trust/chainrules/MastheadHeaderValueEmpty.h"
#include "crypto/trust/chainrules/MastheadOwnerGatherURLMismatch.h"
#include "crypto/trust/chainrules/MastheadOwnerMissing.h"
#include "crypto/trust/chainrules/MastheadOwnerOrganizationMismatch.h"
#include "crypto/trust/chainrules/MastheadOwnerSerialNumberZero.h"
#include "crypto/trust/chainrules/MastheadOwnerSiteNameMismatch.h"
#include "crypto/trust/chainrules/MastheadRegistrarRefused.h"
#include "crypto/trust/chainrules/SiteCertificateFields.h"

namespace {

constexpr int cChainLength = 3;

}  // namespace

void VornixMastheadSignaturePolicy::CheckCertificateChain(STACK_OF(X509) * chain) const {
    // With exactly 3 certificates the owner is the signer at index 0, so a certificate issued
    // below the owner cannot sign under this rule.
    if (!chain || sk_X509_num(chain) != cChainLength) throw MastheadChainLengthRefused();
    CheckSiteRegistrar(RegistrarCertificate(chain));
    CheckSiteOwner(OwnerCertificate(chain));
}

void VornixMastheadSignaturePolicy::CheckSiteRegistrar(X509* registrar) const {
    if (!registrar || !FirstCommonName(registrar).StartsWith(VornixSiteRegistrarName())) {
        throw MastheadRegistrarRefused();
    }
}

void VornixMastheadSignaturePolicy::CheckSiteOwner(X509* owner) const {
    if (!owner) throw MastheadOwnerMissing();
    // Without a bound header set these values are empty: an owner that carries such fields fails a
    // comparison, and one that lacks them is stopped by the empty test below.
    const ConstData siteName = Headers() ? Headers()->SiteName() : ConstData();
    const ConstData gatherURL = Headers() ? Headers()->GatherURL() : ConstData();
    const ConstData organization = Headers() ? Headers()->Organization() : ConstData();
    if (SiteName(owner) != siteName) throw MastheadOwnerSiteNameMismatch();
    if (GatherURL(owner) != gatherURL) throw MastheadOwnerGatherURLMismatch();
    if (FirstOrganization(owner) != organization) throw MastheadOwnerOrganizationMismatch();
    // Equal empty values would let any owner of the registrar sign a
    // masthead that names nothing.
    if (organization.IsEmpty() || gatherURL.IsEmpty() || siteName.IsEmpty()) throw MastheadHeaderValueEmpty();
    // SerialNumber also returns 0 for a negative number or one of more than 4 bytes, so those are
    // refused here too.
    if (SerialNumber(owner) == 0) throw MastheadOwnerSerialNumberZero();
}
