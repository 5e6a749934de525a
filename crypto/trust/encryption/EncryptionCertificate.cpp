/*
 * Reads a masthead twice: first as a signed message, to collect its signatures and the byte range
 * of the certificate part, then just that range, to parse the certificate. The result is checked
 * against indirect revocation lists before it is returned. The part ranges and signatures are
 * locals that carry the first read's findings to the later steps.
 */
#include "crypto/trust/encryption/EncryptionCertificate.h"

#include <string>

#include "crypto/openssl/pkcs7/AutoBIO.h"
#include "crypto/trust/encryption/EncryptionCertificateRevocationPolicy.h"
#include "formats/mime/GuardReceiverBase.h"
#include "foundation/streams/StringReceiver.h"
#include "runtime/files/ReadFile.h"
#include "crypto/masthead/MastheadHeaderSet.h"
#include "crypto/masthead/MastheadHeaderSetMaker.h"
#include "crypto/masthead/MastheadPartLocator.h"
#include "crypto/masthead/MastheadPartSet.h"
#include "crypto/masthead/MastheadSignaturePolicy.h"
#include "crypto/masthead/MastheadTypeSet.h"
#include "crypto/masthead/ReadMasthead.h"

namespace {

// The reference version every masthead reader binds its header set with.
constexpr unsigned long cMastheadReferenceVersion = 2;

// Reports and archives go to the deployment's own server: only mastheads
// of product-family and action sites carry its certificate.
constexpr MastheadTypeSet cEncryptionMastheadTypes = cProductFamilySite | cActionSite;

}  // namespace

AutoX509 LoadEncryptionCertificate(const FileLocation& masthead) {
    MastheadHeaderSet headers;
    GuardReceiverBase alwaysRelevant;
    MastheadHeaderSetMaker headerMaker(alwaysRelevant);
    MastheadPartSet parts;
    MastheadPartLocator locator;
    SignatureSet signatures;
    MastheadSignaturePolicy policy;
    // This must come first: it throws unless the masthead has an authorized signature, so no
    // certificate is parsed from an unauthorized one. The header maker and the policy share the
    // same headers object.
    ReadMasthead(masthead, headerMaker(headers, cMastheadReferenceVersion), locator(parts), signatures,
                 policy(headers, cEncryptionMastheadTypes));

    const MastheadPartRange range = parts.encryptionCertificate;
    // The end is exclusive, so first equal to end means an empty part.
    if (range.first >= range.end) throw NoEncryptionCertificateFound();
    std::string pem;
    StringReceiver text(pem);
    ReadFile(masthead, text, range.first, range.end);
    AutoBIO in = NewBIO(ConstData(pem));
    AutoX509 certificate = PEMReadX509(in);
    // A throw here releases the certificate through AutoX509, so a withdrawn one does not reach
    // the caller.
    VerifyEncryptionCertificate(certificate, signatures, X509RevocationStore::The());
    return certificate;
}

void VerifyEncryptionCertificate(X509* certificate, const SignatureSet& mastheadSignatures,
                                 const X509RevocationStore& revocations) {
    const EncryptionCertificateRevocationPolicy policy(mastheadSignatures);
    revocations.CheckIndirectRevocation(certificate, policy);
}
