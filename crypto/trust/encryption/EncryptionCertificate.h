// The encryption certificate: the certificate reports and archives are
// encrypted to, carried in PEM form by the action-site masthead as the body
// part with the content-id "Encryption-Certificate" (any letter case). It is
// trusted through the masthead's signature; the only check on the
// certificate itself is that no authorized indirect revocation list
// withdraws it (EncryptionCertificateRevocationPolicy). Each call reads the
// masthead afresh on the caller's thread; nothing is kept.
#pragma once

#include <openssl/x509.h>

#include "crypto/openssl/certificates/AutoX509.h"
#include "crypto/trust/signatures/SignatureSet.h"
#include "crypto/trust/signatures/X509RevocationStore.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/strings/FileLocation.h"

// The masthead has no "Encryption-Certificate" part, or an empty one.
ZIV_EXCEPTION_CLASS(NoEncryptionCertificateFound, DebuggableException);

// Reads and verifies the masthead (product-family or action-site signers
// only) and returns its encryption certificate, owned by the caller. Its
// own chain, validity and direct revocation are not checked. Throws what
// ReadMasthead throws (file errors, message errors, NotASignedMessage,
// NoVerifiedSignature, NoAuthorizedSignature with the masthead policy's
// refusal as its cause), NoEncryptionCertificateFound, NewBIOFailed,
// PEMReadX509Failed for a part without a readable PEM certificate,
// CertificateIndirectlyRevoked, and the policy's store and stack failures.
AutoX509 LoadEncryptionCertificate(const FileLocation& masthead);

// Returns when no indirect revocation list that counts under the masthead's
// signatures withdraws the certificate; throws CertificateIndirectlyRevoked
// otherwise.
void VerifyEncryptionCertificate(X509* certificate, const SignatureSet& mastheadSignatures,
                                 const X509RevocationStore& revocations);
