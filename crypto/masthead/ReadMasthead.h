// ReadMasthead: reads and verifies one masthead file in one pass. The header
// fields of the masthead proper go to the header receiver, its body parts
// (each as a MIME message) to the body receiver, the detached signatures into
// the set; then the set authorizes its signers under the policy.
#pragma once

#include "crypto/trust/signatures/SignatureSet.h"
#include "foundation/strings/FileLocation.h"
#include "formats/mime/MessageReceiver.h"
#include "crypto/masthead/MastheadHeaderReceiver.h"

// Returns when at least one signer verified and one chain was authorized.
// Throws NotASignedMessage for a file that is not multipart/signed,
// NotAMasthead, NoVerifiedSignature, NoAuthorizedSignature (with the
// policy's reason as its cause), the message readers' exceptions and the
// file layer's as they are.
void ReadMasthead(const FileLocation& file, MastheadHeaderReceiver& headers, MessageReceiver& body,
                  SignatureSet& signatures, const SignatureAcceptancePolicy& policy);
