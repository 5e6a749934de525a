// PKCS7Encryptor: writes a PKCS#7 ContentInfo of type envelopedData in one
// pass: the header with indefinite lengths (recipient infos and the content
// algorithm with its IV as DER), the plaintext encrypted through OpenSSL's
// cipher BIO into an ASN1IndefiniteStringEncoder, and the closing octets.
// Every Start draws a new content key and IV. The recipients and the cipher
// are not owned. One thread at a time.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "crypto/openssl/pkcs7/AutoBIO.h"
#include "crypto/openssl/pkcs7/AutoPKCS7.h"
#include "crypto/trust/encryption/ASN1IndefiniteStringEncoder.h"
#include "foundation/streams/DataReceiver.h"
#include "foundation/streams/DataWriter.h"

class PKCS7Encryptor : public DataReceiver {
public:
    PKCS7Encryptor() = default;
    PKCS7Encryptor(const PKCS7Encryptor&) = delete;
    PKCS7Encryptor& operator=(const PKCS7Encryptor&) = delete;
    DataReceiver& operator()(DataReceiver& output, STACK_OF(X509) * recipients, const EVP_CIPHER* cipher) {
        m_output = &output;
        m_recipients = recipients;
        m_cipher = cipher;
        return *this;
    }
    using DataReceiver::Receive;
    // Throws the PKCS#7 owner's failure classes and ASN1Encode_Failed.
    void Start() override;
    // Throws BIOWriteFailed.
    void Receive(ConstData plaintext) override;
    // Throws FlushBIOFailed.
    void ReceiveEnd() override;

private:
    // What the cipher BIO writes goes to the string encoder.
    class ContentWriter : public DataWriter {
    public:
        explicit ContentWriter(DataReceiver& target) : m_target(target) {}
        DataWriter& operator<<(ConstData bytes) override {
            m_target.Receive(bytes);
            return *this;
        }

    private:
        DataReceiver& m_target;
    };

    STACK_OF(X509) * m_recipients = nullptr;
    const EVP_CIPHER* m_cipher = nullptr;
    AutoPKCS7 m_envelope;
    DataReceiver* m_output = &DataReceiver::ignore;
    ASN1IndefiniteStringEncoder m_stringEncoder;
    ContentWriter m_contentWriter{m_stringEncoder};
    AutoBIODeque m_chain;
};
