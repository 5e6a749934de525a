// ReadActionFile: reads a signed file only to verify and authorize its
// signers (action files; a site's signed revocation file, whose signatures'
// CRLs then reach the revocation store). Its content is not kept. Any thread
// with its own set and policy.
#pragma once

#include <openssl/x509.h>

#include "crypto/trust/signatures/SignatureSet.h"
#include "foundation/strings/FileLocation.h"

// Returns when a signer is authorized under the policy; throws
// NoVerifiedSignature / NoAuthorizedSignature otherwise, NotASignedMessage,
// and the file errors as they are.
void ReadActionFile(const FileLocation& file, const SignatureAcceptancePolicy& policy, SignatureSet& signatures,
                    STACK_OF(X509) * contextualCertificates);
