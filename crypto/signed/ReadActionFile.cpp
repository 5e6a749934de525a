/*
 * Reads the file to its end to fill the signature set, and only then applies the policy, so that
 * signers are judged with every signature collected.
 */
#include "crypto/signed/ReadActionFile.h"

#include "crypto/signed/SignedMessageMaker.h"
#include "formats/mime/ReadMessageFile.h"

void ReadActionFile(const FileLocation& file, const SignatureAcceptancePolicy& policy, SignatureSet& signatures,
                    STACK_OF(X509) * contextualCertificates) {
    SignedMessageMaker reader;
    signatures.AddContextualCertificates(contextualCertificates);
    ReadFile(file, reader(LineReceiver::ignore, signatures), 0);
    signatures.AuthorizeSigners(policy);
    signatures.ThrowAuthorizationError();
}
