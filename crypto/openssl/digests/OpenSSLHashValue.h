// A digest value: up to 64 bytes and their count; 0 bytes is the empty
// value, which equals nothing, not even another empty value. A plain value,
// copied freely, from any thread.
#pragma once

#include <cstdint>
#include <string>

#include <openssl/bio.h>
#include <openssl/evp.h>

#include "foundation/bytes/ConstData.h"

class OpenSSLHashValue {
public:
    OpenSSLHashValue() : m_bytes{}, m_length(0) {}
    // More than 64 bytes give the empty value.
    explicit OpenSSLHashValue(ConstData bytes);
    // The digest held by a digest BIO, which this finishes.
    explicit OpenSSLHashValue(BIO* digestBIO);
    // The digest of a context, finished straight into the value; the empty
    // value when OpenSSL fails.
    explicit OpenSSLHashValue(EVP_MD_CTX* context) { Finish(context); }
    // The same into this value, without a temporary to copy: the hasher of
    // many small pieces keeps its last value.
    void Finish(EVP_MD_CTX* context);

    ConstData Bytes() const { return ConstData(m_bytes, m_length); }
    uint32_t Length() const { return m_length; }
    bool IsEmpty() const { return m_length == 0; }
    // Two lower-case hexadecimal digits per byte, high nibble first.
    std::string AsHexString() const;

    static constexpr uint32_t cCapacity = 64;

private:
    byte m_bytes[cCapacity];
    uint32_t m_length;
};

// False when either is empty; else the same bytes.
bool operator==(const OpenSSLHashValue& a, const OpenSSLHashValue& b);
inline bool operator!=(const OpenSSLHashValue& a, const OpenSSLHashValue& b) { return !(a == b); }
