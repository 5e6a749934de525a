/*
 * Buffers a signature part whole, since d2i_PKCS7 parses from contiguous memory, and parses it
 * once at the end.
 */
#include "crypto/signed/PKCS7SignatureMaker.h"

#include <openssl/err.h>
#include <openssl/pkcs7.h>

void PKCS7SignatureMaker::Start() { m_bytes.clear(); }

void PKCS7SignatureMaker::Receive(ConstData data) {
    m_bytes.append(reinterpret_cast<const char*>(data.Start()), data.Length());
}

void PKCS7SignatureMaker::ReceiveEnd() {
    const unsigned char* cursor = reinterpret_cast<const unsigned char*>(m_bytes.data());
    AutoPKCS7 signature(d2i_PKCS7(nullptr, &cursor, static_cast<long>(m_bytes.size())));
    m_bytes.clear();
    m_bytes.shrink_to_fit();
    if (signature.IsEmpty()) {
        // The failed parse left entries in this thread's error queue, which a later OpenSSL
        // failure could otherwise report as its own.
        ERR_clear_error();
        return;
    }
    if (m_set) m_set->Add(std::move(signature));  // Add drops what is not detached SignedData
}
