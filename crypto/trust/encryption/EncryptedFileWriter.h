// EncryptedFileWriter: the "##SE001" container: the 8 bytes "##SE001" and a
// zero, then a BER PKCS#7 envelopedData (PKCS7Encryptor) encrypting what it
// receives to one recipient certificate. Push stage over the caller's output,
// which only it starts and ends. One thread at a time.
//
//   EncryptedFileWriter writer;
//   StartReceiveAndEnd(writer(fileSink, certificate, EVP_aes_256_cbc()), plaintext);
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "crypto/openssl/certificates/AutoX509Stack.h"
#include "crypto/trust/encryption/PKCS7Encryptor.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/streams/DataAppender.h"
#include "foundation/streams/DataReceiver.h"

// "##SE001" and 0x00.
ConstData EncryptedFileSignature();

class EncryptedFileWriter : public DataReceiver {
public:
    EncryptedFileWriter() = default;
    EncryptedFileWriter(const EncryptedFileWriter&) = delete;
    EncryptedFileWriter& operator=(const EncryptedFileWriter&) = delete;
    // All three required. Throws CreateX509StackFailed, PushX509Failed.
    DataReceiver& operator()(DataReceiver& output, X509* recipient, const EVP_CIPHER* cipher);
    using DataReceiver::Receive;
    void Start() override;
    void Receive(ConstData plaintext) override;
    void ReceiveEnd() override;

private:
    AutoX509Stack m_recipients;
    PKCS7Encryptor m_encryptor;
    DataAppender m_appender;
    DataReceiver* m_output = &DataReceiver::ignore;
    DataReceiver* m_encryptedOutput = &DataReceiver::ignore;
};
