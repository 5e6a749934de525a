/*
 * Streams plaintext out as PKCS#7 enveloped data without collecting the message first. Start lets
 * OpenSSL prepare the envelope and its cipher chain, then writes the surrounding header by hand
 * from the envelope's fields. Receive pushes plaintext through the chain, whose ciphertext reaches
 * the output by way of the string encoder, and ReceiveEnd flushes and closes everything. The
 * output, recipients and cipher must be set through operator() before Start, and Start must
 * precede Receive and ReceiveEnd.
 */
#include "crypto/trust/encryption/PKCS7Encryptor.h"

#include <openssl/objects.h>
#include <openssl/pkcs7.h>

#include <string>

#include "crypto/openssl/OpenSSLError.h"

namespace {

void Put(DataReceiver& output, std::initializer_list<byte> bytes) {
    output.Receive(ConstData(bytes.begin(), static_cast<uint32_t>(bytes.size())));
}

// The DER of one OpenSSL value: the size asked first, then exactly that
// many bytes encoded. Throws ASN1Encode_Failed.
template <typename T, int (*Encode)(const T*, unsigned char**)>
std::string ASN1Encode(const T* value) {
    const int size = Encode(value, nullptr);
    if (size < 1) throw ASN1Encode_Failed();
    std::string bytes(static_cast<size_t>(size), '\0');
    unsigned char* cursor = reinterpret_cast<unsigned char*>(bytes.data());
    // The i2d functions advance the pointer they are given, so a separate cursor is passed and the
    // string's own start is untouched.
    if (Encode(value, &cursor) < 1) throw ASN1Encode_Failed();
    return bytes;
}

// These wrappers have exactly the const signature that ASN1Encode's template parameter requires.
int EncodeObject(const ASN1_OBJECT* value, unsigned char** out) { return i2d_ASN1_OBJECT(value, out); }
int EncodeInteger(const ASN1_INTEGER* value, unsigned char** out) { return i2d_ASN1_INTEGER(value, out); }
int EncodeAlgorithm(const X509_ALGOR* value, unsigned char** out) { return i2d_X509_ALGOR(value, out); }
int EncodeRecipient(const PKCS7_RECIP_INFO* value, unsigned char** out) { return i2d_PKCS7_RECIP_INFO(value, out); }

// Appends the DER length.
void AppendDERLength(std::string& out, size_t length) {
    if (length < 128) {
        out.push_back(static_cast<char>(length));
        return;
    }
    // Long form: the first octet is 0x80 plus the number of length octets, which follow with the
    // highest first. A length of 300 (0x012C) gives a count of 2 and the octets 82 01 2C.
    int count = 0;
    for (size_t rest = length; rest; rest >>= 8) ++count;
    out.push_back(static_cast<char>(0x80 | count));
    for (int i = count - 1; i >= 0; --i) out.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
}

// SET OF RecipientInfo (tag 0x31), members in stack order, not sorted.
std::string ASN1EncodeSet(STACK_OF(PKCS7_RECIP_INFO) * recipients) {
    // The members are encoded first because their total length has to be written ahead of them.
    std::string members;
    for (int i = 0; i < sk_PKCS7_RECIP_INFO_num(recipients); ++i) {
        members += ASN1Encode<PKCS7_RECIP_INFO, &EncodeRecipient>(sk_PKCS7_RECIP_INFO_value(recipients, i));
    }
    std::string set(1, '\x31');
    AppendDERLength(set, members.size());
    set.append(members);
    return set;
}

void Put(DataReceiver& output, const std::string& bytes) {
    output.Receive(ConstData(bytes));
}

}  // namespace

void PKCS7Encryptor::Start() {
    m_envelope = CreatePKCS7();
    SetType(m_envelope, NID_pkcs7_enveloped);
    SetCipher(m_envelope, m_cipher);
    for (int i = 0; i < sk_X509_num(m_recipients); ++i) AddRecipient(m_envelope, sk_X509_value(m_recipients, i));
    m_stringEncoder(*m_output);
    // This must follow the type, cipher and recipients and precede the header: it creates the
    // content key and IV and encrypts the key for each recipient, filling the fields encoded
    // below.
    m_chain = PKCS7DataInit(m_envelope, m_contentWriter);

    PKCS7_ENVELOPE* enveloped = m_envelope.Get()->d.enveloped;
    m_output->Start();
    // 0x80 in place of a length means indefinite. Four are opened here, in order: ContentInfo, its
    // [0] content, EnvelopedData and EncryptedContentInfo.
    Put(*m_output, {0x30, 0x80});
    Put(*m_output, ASN1Encode<ASN1_OBJECT, &EncodeObject>(m_envelope.Get()->type));
    Put(*m_output, {0xA0, 0x80});
    Put(*m_output, {0x30, 0x80});
    Put(*m_output, ASN1Encode<ASN1_INTEGER, &EncodeInteger>(enveloped->version));
    Put(*m_output, ASN1EncodeSet(enveloped->recipientinfo));
    Put(*m_output, {0x30, 0x80});
    Put(*m_output, ASN1Encode<ASN1_OBJECT, &EncodeObject>(enveloped->enc_data->content_type));
    Put(*m_output, ASN1Encode<X509_ALGOR, &EncodeAlgorithm>(enveloped->enc_data->algorithm));
    m_stringEncoder.Start();
}

void PKCS7Encryptor::Receive(ConstData plaintext) { m_chain.First() << plaintext; }

void PKCS7Encryptor::ReceiveEnd() {
    // The flush makes the cipher emit its final block, so it has to happen while the string
    // encoder is still open.
    FlushBIO(m_chain.First());
    m_stringEncoder.ReceiveEnd();
    // One pair of zero octets closes each of the four indefinite lengths opened in Start,
    // innermost first.
    for (int i = 0; i < 4; ++i) Put(*m_output, {0x00, 0x00});
    m_output->ReceiveEnd();
}
