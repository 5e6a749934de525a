/*
 * Compares a chain's registrar with a fixed name and its owner with the bound masthead headers,
 * throwing at the first step that fails. The length is settled before a certificate is picked from
 * the chain, and the registrar is checked before the owner.
 */
#include "crypto/trust/chainrules/ConsumerMastheadSignaturePolicy.h"

#include "crypto/openssl/certificates/AutoX509.h"
#include "crypto/trust/chainrules/MastheadChainLengthRefused.h"
#include "crypto/trust/chainrules/MastheadOwnerGatherURLMismatch.h"
#include "crypto/trust/chainrules/MastheadOwnerMissing.h"
#include "crypto/trust/chainrules/MastheadOwnerOrganizationMismatch.h"
#include "crypto/trust/chainrules/MastheadOwnerSiteNameMismatch.h"
#include "crypto/trust/chainrules/MastheadRegistrarRefused.h"
#include "crypto/trust/chainrules/SiteCertificateFields.h"

namespace {

constexpr int cShortestChain = 3;
constexpr int cLongestChain = 4;

}  // namespace

ConstData ConsumerSiteRegistrarName() { return "Site Registration"; }

void ConsumerMastheadSignaturePolicy::CheckCertificateChain(STACK_OF(X509) * chain) const {
    // A null chain counts as 0 and fails the length test: 3 and 4 pass, 2 and 5 are refused.
    const int count = chain ? sk_X509_num(chain) : 0;
    if (count < cShortestChain || count > cLongestChain) throw MastheadChainLengthRefused();
    CheckSiteRegistrar(RegistrarCertificate(chain));
    CheckSiteOwner(OwnerCertificate(chain));
}

void ConsumerMastheadSignaturePolicy::CheckSiteRegistrar(X509* registrar) const {
    // The whole name must be equal, so "Site Registration 2" is refused, unlike the prefix test
    // for action sites.
    if (!registrar || FirstCommonName(registrar) != ConsumerSiteRegistrarName()) throw MastheadRegistrarRefused();
}

void ConsumerMastheadSignaturePolicy::CheckSiteOwner(X509* owner) const {
    if (!owner) throw MastheadOwnerMissing();
    // Without bound headers all three expected values are empty, and an owner with one of them
    // filled in is refused.
    const ConstData gatherURL = Headers() ? Headers()->GatherURL() : ConstData();
    const ConstData siteName = Headers() ? Headers()->SiteName() : ConstData();
    const ConstData organization = Headers() ? Headers()->Organization() : ConstData();
    if (GatherURL(owner) != gatherURL) throw MastheadOwnerGatherURLMismatch();
    if (SiteName(owner) != siteName) throw MastheadOwnerSiteNameMismatch();
    if (FirstOrganization(owner) != organization) throw MastheadOwnerOrganizationMismatch();
}
