#include "crypto/openssl/digests/OpenSSLHashValue.h"

#include <cstring>

#include "foundation/streams/HexEncoder.h"

// Only the bytes past the value are cleared: a digest made for every small
// piece should not pay for clearing what it overwrites at once.
OpenSSLHashValue::OpenSSLHashValue(ConstData bytes) : m_length(0) {
    if (bytes.Length() > cCapacity) {
        std::memset(m_bytes, 0, cCapacity);
        return;
    }
    if (!bytes.IsEmpty()) std::memcpy(m_bytes, bytes.Start(), bytes.Length());
    std::memset(m_bytes + bytes.Length(), 0, cCapacity - bytes.Length());
    m_length = bytes.Length();
}

OpenSSLHashValue::OpenSSLHashValue(BIO* digestBIO) : m_bytes{}, m_length(0) {
    int n = BIO_gets(digestBIO, reinterpret_cast<char*>(m_bytes), static_cast<int>(cCapacity));
    if (n > 0 && static_cast<uint32_t>(n) <= cCapacity) m_length = static_cast<uint32_t>(n);
}

void OpenSSLHashValue::Finish(EVP_MD_CTX* context) {
    static_assert(EVP_MAX_MD_SIZE <= cCapacity);
    m_length = 0;
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, m_bytes, &length) == 1 && length <= cCapacity) m_length = length;
    std::memset(m_bytes + m_length, 0, cCapacity - m_length);
}

std::string OpenSSLHashValue::AsHexString() const {
    byte area[2 * cCapacity];  // two digits per byte always fit
    Buffer out(Data(area, sizeof area));
    HexEncoder encoder;
    encoder()(Bytes(), out);
    return MakeString(out.Used());
}

bool operator==(const OpenSSLHashValue& a, const OpenSSLHashValue& b) {
    if (a.IsEmpty() || b.IsEmpty()) return false;
    return a.Bytes() == b.Bytes();
}
