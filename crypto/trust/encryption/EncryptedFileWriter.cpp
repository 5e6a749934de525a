/*
 * Writes a fixed signature in the clear and then the encrypted form of the received bytes to the
 * same output. operator() wires the stages and must run before Start, Receive and ReceiveEnd.
 */
#include "crypto/trust/encryption/EncryptedFileWriter.h"

ConstData EncryptedFileSignature() {
    static const byte cSignature[8] = {'#', '#', 'S', 'E', '0', '0', '1', 0x00};
    return ConstData(cSignature, static_cast<uint32_t>(sizeof cSignature));
}

DataReceiver& EncryptedFileWriter::operator()(DataReceiver& output, X509* recipient, const EVP_CIPHER* cipher) {
    // The new stack is filled in a local first, so a throw here leaves the earlier binding as it
    // was.
    AutoX509Stack recipients = CreateX509Stack();
    PushX509(recipients, recipient);
    m_recipients = std::move(recipients);
    m_output = &output;
    m_encryptedOutput = &m_encryptor(m_appender(output), m_recipients, cipher);
    return *this;
}

void EncryptedFileWriter::Start() {
    m_output->Start();
    m_output->Receive(EncryptedFileSignature());
    m_encryptedOutput->Start();
}

void EncryptedFileWriter::Receive(ConstData plaintext) { m_encryptedOutput->Receive(plaintext); }

void EncryptedFileWriter::ReceiveEnd() {
    m_encryptedOutput->ReceiveEnd();
    m_output->ReceiveEnd();
}
