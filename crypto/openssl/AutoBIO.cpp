#include "crypto/openssl/AutoBIO.h"

#include <algorithm>
#include <climits>

#include "crypto/openssl/OpenSSLError.h"

AutoBIO& AutoBIO::operator=(AutoBIO&& other) noexcept {
    if (this == &other) return *this;
    DisposeBIO(m_bio);
    m_bio = other.Release();
    return *this;
}

BIO* AutoBIO::Release() {
    BIO* bio = m_bio;
    m_bio = nullptr;
    return bio;
}

void AutoBIO::DisposeBIO(BIO* bio) {
    if (bio) BIO_free(bio);
}

AutoBIODeque& AutoBIODeque::operator=(AutoBIODeque&& other) noexcept {
    if (this == &other) return *this;
    DisposeBIODeque(m_first);
    m_first = other.m_first;
    other.m_first = nullptr;
    return *this;
}

void AutoBIODeque::PushBack(AutoBIO bio) {
    if (!m_first) {
        m_first = bio.Release();
        return;
    }
    BIO_push(m_first, bio.Release());
}

AutoBIO AutoBIODeque::PopFront() {
    BIO* first = m_first;
    m_first = BIO_pop(first);
    return AutoBIO(first);
}

void AutoBIODeque::DisposeBIODeque(BIO* first) {
    while (first) {
        BIO* next = BIO_pop(first);
        BIO_free(first);
        first = next;
    }
}

AutoBIO NewBIO(const BIO_METHOD* method) {
    BIO* bio = BIO_new(method);
    if (!bio) throw NewBIOFailed();
    return AutoBIO(bio);
}

AutoBIO NewBIO(ConstData bytes) {
    // A negative length would make OpenSSL measure a C string instead.
    if (bytes.Length() > static_cast<uint32_t>(INT_MAX)) throw NewBIOFailed();
    static const byte cNothing = 0;
    const byte* start = bytes.Start() ? bytes.Start() : &cNothing;
    BIO* bio = BIO_new_mem_buf(start, static_cast<int>(bytes.Length()));
    if (!bio) throw NewBIOFailed();
    return AutoBIO(bio);
}

AutoBIO NewDigestBIO(const EVP_MD* digest) {
    AutoBIO bio = NewBIO(BIO_f_md());
    if (BIO_set_md(bio, digest) < 1) throw NewDigestBIOFailed();
    return bio;
}

BIO* operator<<(BIO* bio, ConstData bytes) {
    // BIO_write counts in int; larger spans go in pieces.
    const uint32_t cLargestWrite = 1u << 30;
    while (!bytes.IsEmpty()) {
        uint32_t n = std::min(bytes.Length(), cLargestWrite);
        if (BIO_write(bio, bytes.Start(), static_cast<int>(n)) < 1) throw BIOWriteFailed();
        bytes = bytes.From(n);
    }
    return bio;
}

void FlushBIO(BIO* bio) {
    if (BIO_flush(bio) < 1) throw FlushBIOFailed();
}
