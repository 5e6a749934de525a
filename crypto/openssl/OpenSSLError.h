// The failures of OpenSSL calls: one class per failing operation, named
// after it (the system's wrapper or the OpenSSL call, followed by "Failed" or
// "_Failed"), all derived from OpenSSLError and made without arguments.
//
// An OpenSSLError takes the reasons OpenSSL queued on the calling thread when
// it is made, emptying the queue, so make it right after the failing call.
// what() is those reasons joined by "; ", then " (" the class name ")" -- or
// the class name alone when none was queued. The text is built by the first
// what() and kept; a copy carries the reasons with it, so a copy rethrown on
// another thread, or asked after later failures on this one, says the same.
// An exception object is used by one thread at a time.
#pragma once

#include <memory>
#include <string>

#include "foundation/errors/DebuggableException.h"

class OpenSSLError : public DebuggableException {
public:
    // Takes (and removes) the reasons queued on the calling thread.
    OpenSSLError();
    ~OpenSSLError() override = default;
    const char* what() const noexcept override;
    ZIV_EXCEPTION_NAME(OpenSSLError)

    // The reasons taken when the exception was made, joined by "; "; empty
    // when none were queued.
    const std::string& Reasons() const noexcept;

private:
    std::shared_ptr<const std::string> m_reasons;  // null when none were queued
    mutable std::string m_diagnostic;               // empty until the first what()
};

// BIOs and BIO chains.
ZIV_EXCEPTION_CLASS(NewBIOFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(NewDigestBIOFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(BIOReadFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(BIOWriteFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(FlushBIOFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(BIO_read_filenameFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(BIO_write_filenameFailed, OpenSSLError);

// Keys.
ZIV_EXCEPTION_CLASS(CreateEmptyPublicKeyFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(ReadPrivateKeyFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(WritePrivateKeyFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(CreatePrivateKeyFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(PEMReadPublicKeyFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(PEMWritePublicKeyFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(DuplicatePrivateKey_Failed, OpenSSLError);

// Authority key identifiers.
ZIV_EXCEPTION_CLASS(NewAuthorityKeyID_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(MakeAuthorityKeyID_Failed, OpenSSLError);

// PKCS#7 objects.
ZIV_EXCEPTION_CLASS(CreatePKCS7Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(DuplicatePKCS7Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(PKCS7SetTypeFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(PKCS7SetCipherFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(PKCS7AddRecipientFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(PKCS7AddCertificateFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(PKCS7AddRevocationListFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(PKCS7AddSignerFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(WrongPKCS7Type, OpenSSLError);
ZIV_EXCEPTION_CLASS(ReadPKCS7Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(WritePKCS7Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(PKCS7DataInitFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(PKCS7DataDecodeFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(PKCS7SignatureVerifyFailed, OpenSSLError);

// ASN.1 values and attributes.
ZIV_EXCEPTION_CLASS(AddCRL_INFOExtension_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(NewASN1OctetStringFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(DuplicateASN1OctetStringFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(ASN1OctetStringSetFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(NewX509AttributeFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(DuplicateX509AttributeFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(NewASN1UTCTimeFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(NewASN1UTCTimeNowFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(InvalidASN1_TIME, OpenSSLError);
ZIV_EXCEPTION_CLASS(NewASN1BitStringFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(ASN1BitStringSetBitFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(NewASN1IntegerFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(ASN1IntegerSetFailed, OpenSSLError);

// Digests.
ZIV_EXCEPTION_CLASS(EVP_add_digest_Failed, OpenSSLError);

// Certificate and CRL files.
ZIV_EXCEPTION_CLASS(ReadCRLFile_Failed, OpenSSLError);

// Certificates and extensions.
ZIV_EXCEPTION_CLASS(CreateX509Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(DuplicateX509_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(SetX509Version_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(SetX509SerialNumber_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(SetX509IssuerName_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(SetX509SubjectName_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(SetX509NotBefore_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(SetX509NotAfter_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(SetX509PublicKey_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(AddCertificateExtension_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(DeleteCertificateExtensionsByNID_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(SignX509_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(CertificateDoesNotMatchPrivateKey, OpenSSLError);
ZIV_EXCEPTION_CLASS(PEMReadX509Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(PEMWriteX509Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(RandomSerialNumberFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(RegisterX509ExtensionType_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(DuplicateX509Extension_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(MakeX509Extension_Failed, OpenSSLError);

// CRLs and CRL stacks.
ZIV_EXCEPTION_CLASS(CreateX509_CRL_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(DuplicateX509_CRL_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(SetCRLIssuerName_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(SetCRLLastUpdate_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(AddCRLExtension_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(DeleteCRLExtensionsByNID_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(AddX509_REVOKED_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(SortCRL_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(SignCRL_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(CreateX509_CRLStackFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(WriteX509_CRLStackFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(ReadX509_CRLStackFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(AddX509_CRLFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(RemoveX509_CRLFailed, OpenSSLError);

// Certificate stores and verification contexts.
ZIV_EXCEPTION_CLASS(NewX509_STORE_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(AddToX509_STORE_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(AddLookupToX509StoreFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(SetVerifyParamFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(DuplicateX509_STORE_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(X509_STORE_CTX_init_Failed, OpenSSLError);

// Certificate stacks.
ZIV_EXCEPTION_CLASS(CreateX509ReferenceStackFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(CreateX509StackFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(PushX509Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(UnshiftX509Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(PopX509Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(ShiftX509Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(ReplaceX509Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(FindCertificateFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(FindIssuerCertificateFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(ReadX509StackFailed, OpenSSLError);

// OpenSSL set-up (OpenSSLSetup.h).
ZIV_EXCEPTION_CLASS(ZIV_FIPS_mode_set_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(CRYPTO_set_mem_functions_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(OPENSSL_init_crypto_Failed, OpenSSLError);
ZIV_EXCEPTION_CLASS(RAND_poll_Failed, OpenSSLError);

// Signature verification.
ZIV_EXCEPTION_CLASS(NoTrustedCertificates, OpenSSLError);

// Enveloped encryption.
ZIV_EXCEPTION_CLASS(ASN1Encode_Failed, OpenSSLError);
