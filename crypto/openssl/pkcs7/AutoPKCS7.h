// AutoPKCS7: the owner of one PKCS#7 (RFC 2315) object -- the detached
// SignedData of a signed message, the envelopedData of the encrypted
// container -- and the wrappers that build, read, inspect and verify such
// objects. Each wrapper throws its own failure class (OpenSSLError.h); a
// reader or writer that throws inside a BIO chain made here shows up as the
// failure of the OpenSSL call that was running. An object and its chains are
// used by one thread at a time.
#pragma once

#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include "crypto/openssl/pkcs7/AutoBIO.h"
#include "crypto/openssl/certificates/AutoX509ReferenceStack.h"
#include "crypto/openssl/OpenSSLOwner.h"

class DataReader;
class DataWriter;

class AutoPKCS7 : public OpenSSLOwner<PKCS7, &PKCS7_free> {
public:
    using OpenSSLOwner::OpenSSLOwner;
    static void DisposePKCS7(PKCS7* object) { Dispose(object); }
};

// Only ever handed to AddSigner, which takes it over on success.
class AutoPKCS7SignerInfo : public OpenSSLOwner<PKCS7_SIGNER_INFO, &PKCS7_SIGNER_INFO_free> {
public:
    using OpenSSLOwner::OpenSSLOwner;
    static void DisposePKCS7SignerInfo(PKCS7_SIGNER_INFO* info) { Dispose(info); }
};

// Throws CreatePKCS7Failed.
AutoPKCS7 CreatePKCS7();
// A deep copy. Throws DuplicatePKCS7Failed.
AutoPKCS7 DuplicatePKCS7(PKCS7* object);
// Gives the object its content type (NID_pkcs7_signed, NID_pkcs7_enveloped,
// ...). Throws PKCS7SetTypeFailed.
void SetType(PKCS7* object, int nid);
// Marks a SignedData's content as detached, or not. Never throws.
void SetDetached(PKCS7* object, bool detached);
// The content cipher of an envelopedData. Throws PKCS7SetCipherFailed.
void SetCipher(PKCS7* object, const EVP_CIPHER* cipher);
// Throws PKCS7AddRecipientFailed.
void AddRecipient(PKCS7* object, X509* recipient);
// AddRecipient of each certificate in stack order; nothing for an empty
// stack.
void AddRecipients(PKCS7* object, STACK_OF(X509) * recipients);
// OpenSSL takes a reference of its own. Throws PKCS7AddCertificateFailed.
void AddCertificate(PKCS7* object, X509* certificate);
void AddCertificates(PKCS7* object, STACK_OF(X509) * certificates);
// Throws PKCS7AddRevocationListFailed.
void AddRevocationList(PKCS7* object, X509_CRL* crl);
void AddRevocationLists(PKCS7* object, STACK_OF(X509_CRL) * crls);
// Takes the signer info over on success, leaving the argument empty. Throws
// PKCS7AddSignerFailed (the argument keeps the signer info).
void AddSigner(PKCS7* object, AutoPKCS7SignerInfo& signer);

// The SignedData of a signedData object, not owned. Throws WrongPKCS7Type
// for another type or absent content.
PKCS7_SIGNED* GetSigned(PKCS7* object);
// The enveloped data of an envelopedData object, not owned. Throws
// WrongPKCS7Type for another type or absent content.
PKCS7_ENVELOPE* GetEnveloped(PKCS7* object);

// One DER object read from the BIO. Throws ReadPKCS7Failed.
AutoPKCS7 ReadPKCS7(BIO* bio);
// The object's DER into the BIO. Throws WritePKCS7Failed.
void WritePKCS7(BIO* bio, PKCS7* object);

// A chain whose first BIO takes the content and whose last writes the
// encoded (for envelopedData: encrypted) result to the writer; flushing the
// chain writes the last block. Recipients and cipher must be set first.
// Throws NewBIOFailed, PKCS7DataInitFailed (the writer then received
// nothing).
AutoBIODeque PKCS7DataInit(PKCS7* object, DataWriter& writer);
// A chain whose first BIO yields the decoded content of what the reader
// gives. Throws NewBIOFailed, PKCS7DataDecodeFailed.
AutoBIODeque PKCS7DataDecode(PKCS7* object, EVP_PKEY* key, DataReader& reader, X509* recipient);
// Checks the signer's signature over the digest state found in the BIO chain
// (an OpenSSLHash's Bio() that received the signed content), whose own
// state is left unchanged. Throws PKCS7SignatureVerifyFailed.
void SignatureVerify(BIO* digest, PKCS7* object, PKCS7_SIGNER_INFO* signer, X509* certificate);
// The signers' certificates, looked up in the stack and in the object;
// empty when OpenSSL finds none. Never throws.
AutoX509ReferenceStack GetSigners(PKCS7* object, STACK_OF(X509) * certificates);
// The signer info names the certificate: same serial number and issuer.
// False for anything missing on either side. Never throws.
bool Matches(const PKCS7_SIGNER_INFO* signer, X509* certificate);
