/*
 * Tests a chain step by step and throws a different exception for each broken step, so the order
 * of the tests decides which error a caller sees. CheckCertificateChain settles the length first,
 * then hands the registrar and the owner to their own checks. The owner check compares the
 * certificate with the bound masthead headers.
 */
#include "crypto/trust/chainrules/ActionMastheadSignaturePolicy.h"

#include "crypto/openssl/certificates/AutoX509.h"
#include "crypto/trust/chainrules/MastheadChainLengthRefused.h"
#include "crypto/trust/chainrules/MastheadGatherURLWithoutHost.h"
#include "crypto/trust/chainrules/MastheadOwnerMissing.h"
#include "crypto/trust/chainrules/MastheadOwnerOrganizationMismatch.h"
#include "crypto/trust/chainrules/MastheadOwnerSerialNumberZero.h"
#include "crypto/trust/chainrules/MastheadOwnerServerMismatch.h"
#include "crypto/trust/chainrules/MastheadRegistrarRefused.h"
#include "foundation/bytes/Ascii.h"
#include "formats/url/URLInfo.h"
#include "crypto/trust/chainrules/SiteCertificateFields.h"

namespace {

constexpr int cChainLength = 3;

}  // namespace

void ActionMastheadSignaturePolicy::CheckCertificateChain(STACK_OF(X509) * chain) const {
    // Null is tested apart from the count; 2 or 4 certificates are refused as well.
    if (!chain || sk_X509_num(chain) != cChainLength) throw MastheadChainLengthRefused();
    CheckSiteRegistrar(RegistrarCertificate(chain));
    CheckSiteOwner(OwnerCertificate(chain));
}

void ActionMastheadSignaturePolicy::CheckSiteRegistrar(X509* registrar) const {
    if (!registrar || !FirstCommonName(registrar).StartsWith(ActionSiteRegistrarName())) {
        throw MastheadRegistrarRefused();
    }
}

void ActionMastheadSignaturePolicy::CheckSiteOwner(X509* owner) const {
    if (!owner) throw MastheadOwnerMissing();
    const ConstData server = Server(owner);
    // Tested before the URL, so an owner without a server value is reported as a mismatch even
    // when the URL has no host either.
    if (server.IsEmpty()) throw MastheadOwnerServerMismatch();
    const ConstData gatherURL = Headers() ? Headers()->GatherURL() : ConstData();
    const URLInfo url(gatherURL);
    if (!url.HasAuthority()) throw MastheadGatherURLWithoutHost();
    ConstData host;
    // A failure to read the host is rethrown as a broken chain rule, which
    // IsCertificateChainAuthorized turns into false.
    try {
        host = url.Host();
    } catch (const DebuggableException&) {
        throw MastheadGatherURLWithoutHost();
    }
    if (host.IsEmpty()) throw MastheadGatherURLWithoutHost();
    // Letter case is ignored: "Example.COM" matches "example.com".
    if (!Ascii::EqualIgnoringCase(host, server)) throw MastheadOwnerServerMismatch();
    if (FirstOrganization(owner).IsEmpty()) throw MastheadOwnerOrganizationMismatch();
    if (SerialNumber(owner) == 0) throw MastheadOwnerSerialNumberZero();
}
