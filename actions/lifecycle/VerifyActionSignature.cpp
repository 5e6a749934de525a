#include "actions/lifecycle/VerifyActionSignature.h"

#include <openssl/err.h>

#include "crypto/masthead/ReadMastheadKeys.h"
#include "crypto/openssl/certificates/AutoX509Stack.h"
#include "crypto/openssl/certificates/X509Files.h"
#include "crypto/openssl/certificates/X509VerifyError.h"
#include "crypto/signed/ReadActionFile.h"
#include "crypto/trust/signatures/SignatureSet.h"
#include "crypto/trust/chainrules/SiteCertificateFields.h"
#include "evaluation/content/MessageFile.h"
#include "foundation/errors/DebuggableException.h"
#include "runtime/options/PlatformSettings.h"
#include "sites/Site.h"
#include "sites/filelists/FileListSignaturePolicy.h"

namespace {

// Actions are checked with the action checks of the file-list policy on.
constexpr bool cCheckActionAuthorization = true;

// The display name of a signer: its "DBName:" entry, else its common name.
Stringy SignerName(X509* certificate) {
    const ConstData databaseName = FirstNameWithHead(certificate, ConstData("DBName:"));
    if (!databaseName.IsEmpty()) return Stringy(databaseName);
    return Stringy(CommonName(certificate));
}

// Throws what the masthead reader, the policy and the file reader throw.
void Verify(const MessageFile& contentFile, const Site& site, Stringy& signer) {
    SignatureSet keys;
    ReadMastheadKeys(UnixPlatform::ActionMasthead(), keys);

    const Stringy tag = site.SiteTag();
    FileListSignaturePolicy policy(site.IsAnyActionSite(), site.GetOperatorSequenceNumber(), site.IsOperatorSite(),
                                   cCheckActionAuthorization, tag.CString());
    policy.SetKeys(keys);
    policy.IgnoreTimeErrors();

    AutoX509Stack certificates = ReadSiteCertificates(site.SiteDirectory());
    SignatureSet signatures;
    ReadActionFile(contentFile.Location(), policy, signatures, certificates.Get());

    // The name shown is that of a signer whose chain was accepted, not of
    // any other signer the file may carry.
    if (signatures.AuthorizedCount() == 0) return;
    STACK_OF(X509)* chain = signatures.AuthorizedChain(0);
    X509* certificate = sk_X509_num(chain) > 0 ? sk_X509_value(chain, 0) : nullptr;
    if (certificate) signer = SignerName(certificate);
}

}  // namespace

bool VerifyActionSignature(const MessageFile& contentFile, const Site* site, Stringy& signer) {
    if (!site) return false;
    try {
        Verify(contentFile, *site, signer);
        return true;
    } catch (const DebuggableException&) {
        // The caller records the refusal; the reason is not reported here.
        ERR_clear_error();
        return false;
    } catch (const X509VerifyGenericError&) {
        // A chain-building failure that escaped the signature set: refused.
        ERR_clear_error();
        return false;
    }
}
