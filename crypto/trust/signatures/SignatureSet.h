// PKCS7SignatureSet: the detached PKCS#7 signatures of one signed message,
// the certificates given beside them, the signers whose signatures verified
// against the digests of the signed part, and the chains a policy accepted.
// Failures of single signers never stop the others: the last is recorded
// and becomes the cause of NoAuthorizedSignature when nobody is authorized.
// SignatureSet is the facade the readers use. One thread at a time; the
// records point into what the set owns, so it outlives them.
//
// A copy owns everything it points to: duplicated signatures, and new
// stacks holding new references to the same certificates; its records point
// into the copy, never into the original, so either may go first.
//
// CRLs carried in the signatures reach the revocation store only after the
// set authorized a signer, and only when a certificate of an accepted chain
// (which ends at a trusted certificate) signed them: a signature from anyone
// cannot fill the store.
#pragma once

#include <openssl/pkcs7.h>

#include <memory>
#include <string>
#include <vector>

#include "crypto/openssl/pkcs7/AutoPKCS7.h"
#include "crypto/openssl/certificates/AutoX509Stack.h"
#include "crypto/trust/signatures/PKCS7SignaturePolicy.h"
#include "foundation/containers/AutoPtr.h"
#include "foundation/errors/CaughtException.h"
#include "foundation/errors/DebuggableException.h"
#include "crypto/signed/HashSet.h"

// Nobody was authorized; the cause is the last failure recorded (or null).
// what(): the class name, then " (" the cause's text ")" when there is one.
class NoAuthorizedSignature : public DebuggableException {
public:
    NoAuthorizedSignature() = default;
    explicit NoAuthorizedSignature(AutoPtr<CaughtException> cause);
    NoAuthorizedSignature(const NoAuthorizedSignature& other);
    const char* what() const noexcept override;
    ZIV_EXCEPTION_NAME(NoAuthorizedSignature)
    // Null when none.
    const CaughtException* Cause() const { return m_cause.get(); }

private:
    std::shared_ptr<CaughtException> m_cause;
    mutable std::string m_text;
};

// No signer's signature verified.
class NoVerifiedSignature : public NoAuthorizedSignature {
public:
    NoVerifiedSignature() = default;
    ZIV_EXCEPTION_NAME(NoVerifiedSignature)
};

class PKCS7SignatureSet {
public:
    PKCS7SignatureSet() = default;
    // Duplicates the signatures (keeping the order of their signer infos),
    // the contextual certificates, the merged supporting lists and the
    // accepted chains, and rebuilds each verified signer's record on the
    // copy: its supporting list is the copy's list at the same place among
    // the merged lists, the copy's contextual certificates for a signature
    // verified against those alone or, for a signature's own certificates,
    // the copied signature's; its certificate, when it is one of a signature's own, is
    // the copied signature's at the same place; its signer info is the one at
    // the same place of the same copied signature. The recorded error is not
    // copied. Throws DuplicatePKCS7Failed, CreateX509StackFailed,
    // PushX509Failed, MapSupportListFailed (a supporting list that is neither
    // merged, nor contextual, nor a signature's own) and MapSignerInfoFailed
    // (a signer info of no signature, or without a counterpart in the copy);
    // nothing is left behind then.
    PKCS7SignatureSet(const PKCS7SignatureSet& other);
    // Drops what the set held and takes a copy as above, keeping its own
    // recorded error as Clear does; assigning a set to itself does nothing.
    // Throws what copying throws, and then the set is as it was.
    PKCS7SignatureSet& operator=(const PKCS7SignatureSet& other);

    // Empties signatures, signers and chains; the contextual certificates and
    // the recorded error stay.
    void Clear();
    // Keeps a detached SignedData; anything else is dropped and never counts.
    void Add(AutoPKCS7 signature);
    void AddContextualCertificates(STACK_OF(X509) * certificates);
    void ClearContextualCertificates();
    // Verifies every signer of every signature against the MD5 or SHA-1
    // digest of the signed part; other digest algorithms are skipped.
    void VerifySigners(HashSet& digests);
    // Asks the policy about every verified signer; then takes in the CRLs of
    // the signatures that an accepted chain's certificate signed.
    void AuthorizeSigners(const PKCS7SignaturePolicy& policy);
    // Returns when a signer verified and a chain was accepted; otherwise
    // throws NoAuthorizedSignature (with the recorded error as its cause,
    // which the set gives up) or NoVerifiedSignature.
    void ThrowAuthorizationError();

    size_t VerifiedCount() const { return m_signers.size(); }
    size_t AuthorizedCount() const { return m_chains.size(); }
    // The accepted chain at the index (below AuthorizedCount()), signer
    // first and trusted certificate last; borrowed from the set.
    STACK_OF(X509) * AuthorizedChain(size_t index) const { return m_chains.at(index).Get(); }

protected:
    // The verified signers' records, for a subclass that builds states the
    // public operations never make (the tests of the copy's failures).
    std::vector<X509Signer>& SignerRecords() { return m_signers; }

private:
    void Record();
    STACK_OF(X509) * Supporting(PKCS7* signature);
    // The copy's counterparts of one record of the original.
    STACK_OF(X509) * CopiedSupporting(const PKCS7SignatureSet& original, const X509Signer& signer,
                                      X509*& certificate) const;
    PKCS7_SIGNER_INFO* CopiedSignerInfo(const PKCS7SignatureSet& original, const PKCS7_SIGNER_INFO* info) const;
    // Exchanges everything but the recorded error.
    void ExchangeContents(PKCS7SignatureSet& other) noexcept;

    std::vector<AutoPKCS7> m_signatures;
    AutoX509Stack m_contextual;
    std::vector<AutoX509Stack> m_merged;
    std::vector<X509Signer> m_signers;
    std::vector<AutoX509Stack> m_chains;
    AutoPtr<CaughtException> m_error;
};

class SignatureSet : public PKCS7SignatureSet {
public:
    SignatureSet() = default;
    // The copies of PKCS7SignatureSet, with what they throw.
    SignatureSet(const SignatureSet& other);
    SignatureSet& operator=(const SignatureSet& other);
    // Forwards for a PKCS7SignaturePolicy; any other policy does nothing.
    void AuthorizeSigners(const SignatureAcceptancePolicy& policy);
};
