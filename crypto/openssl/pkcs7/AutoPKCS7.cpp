/*
 * Turns OpenSSL's null and zero results into exceptions and its raw pointers into owners. Building
 * starts with CreatePKCS7 and SetType, because the later setters and adders need the content that
 * the type allocates; PKCS7DataInit comes once these are done. ReadPKCS7 leads the other way, to
 * GetSigned, GetEnveloped or PKCS7DataDecode.
 */
#include "crypto/openssl/pkcs7/AutoPKCS7.h"

#include <openssl/objects.h>

#include "crypto/openssl/OpenSSLError.h"

AutoPKCS7 CreatePKCS7() {
    PKCS7* object = PKCS7_new();
    if (!object) throw CreatePKCS7Failed();
    return AutoPKCS7(object);
}

AutoPKCS7 DuplicatePKCS7(PKCS7* object) {
    PKCS7* copy = PKCS7_dup(object);
    if (!copy) throw DuplicatePKCS7Failed();
    return AutoPKCS7(copy);
}

void SetType(PKCS7* object, int nid) {
    if (PKCS7_set_type(object, nid) == 0) throw PKCS7SetTypeFailed();
}

void SetDetached(PKCS7* object, bool detached) {
    // For signedData around plain data, passing 1 also frees any content the object already holds.
    PKCS7_ctrl(object, PKCS7_OP_SET_DETACHED_SIGNATURE, detached ? 1 : 0, nullptr);
}

void SetCipher(PKCS7* object, const EVP_CIPHER* cipher) {
    if (PKCS7_set_cipher(object, cipher) == 0) throw PKCS7SetCipherFailed();
}

void AddRecipient(PKCS7* object, X509* recipient) {
    if (!PKCS7_add_recipient(object, recipient)) throw PKCS7AddRecipientFailed();
}

void AddRecipients(PKCS7* object, STACK_OF(X509) * recipients) {
    // A null stack counts as -1 and adds nothing. A throw midway leaves the earlier recipients in
    // the object.
    for (int i = 0; i < sk_X509_num(recipients); ++i) AddRecipient(object, sk_X509_value(recipients, i));
}

void AddCertificate(PKCS7* object, X509* certificate) {
    if (PKCS7_add_certificate(object, certificate) == 0) throw PKCS7AddCertificateFailed();
}

void AddCertificates(PKCS7* object, STACK_OF(X509) * certificates) {
    for (int i = 0; i < sk_X509_num(certificates); ++i) AddCertificate(object, sk_X509_value(certificates, i));
}

void AddRevocationList(PKCS7* object, X509_CRL* crl) {
    if (PKCS7_add_crl(object, crl) == 0) throw PKCS7AddRevocationListFailed();
}

void AddRevocationLists(PKCS7* object, STACK_OF(X509_CRL) * crls) {
    for (int i = 0; i < sk_X509_CRL_num(crls); ++i) AddRevocationList(object, sk_X509_CRL_value(crls, i));
}

void AddSigner(PKCS7* object, AutoPKCS7SignerInfo& signer) {
    if (PKCS7_add_signer(object, signer) == 0) throw PKCS7AddSignerFailed();
    // The object frees the signer info from here on; keeping it in the owner too would free it
    // twice.
    signer.Release();
}

PKCS7_SIGNED* GetSigned(PKCS7* object) {
    // The type is tested before d.sign because d is a union: under another type the same pointer
    // means a different structure.
    if (!object || !object->type || OBJ_obj2nid(object->type) != NID_pkcs7_signed || !object->d.sign) {
        throw WrongPKCS7Type();
    }
    return object->d.sign;
}

PKCS7_ENVELOPE* GetEnveloped(PKCS7* object) {
    if (!object || !object->type || OBJ_obj2nid(object->type) != NID_pkcs7_enveloped || !object->d.enveloped) {
        throw WrongPKCS7Type();
    }
    return object->d.enveloped;
}

AutoPKCS7 ReadPKCS7(BIO* bio) {
    PKCS7* object = d2i_PKCS7_bio(bio, nullptr);
    if (!object) throw ReadPKCS7Failed();
    return AutoPKCS7(object);
}

void WritePKCS7(BIO* bio, PKCS7* object) {
    if (i2d_PKCS7_bio(bio, object) == 0) throw WritePKCS7Failed();
}

AutoBIODeque PKCS7DataInit(PKCS7* object, DataWriter& writer) {
    AutoBIO output = NewWritingBIO(writer);
    BIO* chain = PKCS7_dataInit(object, output);
    // On failure OpenSSL leaves the passed BIO to the caller, so output still frees it during the
    // throw.
    if (!chain) throw PKCS7DataInitFailed();
    output.Release();  // now the chain's last BIO
    return AutoBIODeque(AutoBIO(chain));
}

AutoBIODeque PKCS7DataDecode(PKCS7* object, EVP_PKEY* key, DataReader& reader, X509* recipient) {
    AutoBIO input = NewReadingBIO(reader);
    // A key that does not fit need not fail here: OpenSSL may carry on with a random content key,
    // and the error then shows only as the chain is read.
    BIO* chain = PKCS7_dataDecode(object, key, input, recipient);
    if (!chain) throw PKCS7DataDecodeFailed();
    input.Release();
    return AutoBIODeque(AutoBIO(chain));
}

void SignatureVerify(BIO* digest, PKCS7* object, PKCS7_SIGNER_INFO* signer, X509* certificate) {
    // The result is 0 for a mismatch but can be -1 for an error, so a test for zero alone would
    // let errors pass.
    if (PKCS7_signatureVerify(digest, object, signer, certificate) < 1) throw PKCS7SignatureVerifyFailed();
}

AutoX509ReferenceStack GetSigners(PKCS7* object, STACK_OF(X509) * certificates) {
    // A single signer whose certificate is not found makes OpenSSL return null, so the others are
    // not reported either.
    return AutoX509ReferenceStack(PKCS7_get0_signers(object, certificates, 0));
}

bool Matches(const PKCS7_SIGNER_INFO* signer, X509* certificate) {
    if (!signer || !signer->issuer_and_serial) return false;
    const PKCS7_ISSUER_AND_SERIAL* named = signer->issuer_and_serial;
    if (!named->issuer || !named->serial) return false;
    if (!certificate) return false;
    const X509_NAME* issuer = X509_get_issuer_name(certificate);
    const ASN1_INTEGER* serial = X509_get0_serialNumber(certificate);
    if (!issuer || !serial) return false;
    if (ASN1_INTEGER_cmp(named->serial, serial) != 0) return false;
    // Names are compared in canonical form, so issuers differing only in letter case match; an
    // error gives a nonzero result and counts as no match.
    return X509_NAME_cmp(named->issuer, issuer) == 0;
}
