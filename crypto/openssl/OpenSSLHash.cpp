#include "crypto/openssl/OpenSSLHash.h"

#include "crypto/openssl/OpenSSLError.h"

// OpenSSL 3 initialises itself on first use and cleans up at exit, so the
// registry has nothing to set up or tear down of its own.
const EVPInitializer& EVPInitializer::The() {
    static const EVPInitializer registry;
    return registry;
}

const EVP_MD* EVPInitializer::AddHash(const EVP_MD* digest) {
    if (EVP_add_digest(digest) == 0) throw EVP_add_digest_Failed();
    return digest;
}

// A static whose initialisation throws is tried again by the next call.
const EVP_MD* EVPInitializer::MD5() const {
    static const EVP_MD* const method = AddHash(EVP_md5());
    return method;
}

const EVP_MD* EVPInitializer::SHA1() const {
    static const EVP_MD* const method = AddHash(EVP_sha1());
    return method;
}

const EVP_MD* SHA1() { return EVPInitializer::The().SHA1(); }

DataReceiver& OpenSSLHash::operator()(const EVP_MD* digest) {
    m_digest = digest;
    return *this;
}

void OpenSSLHash::Start() {
    AutoBIODeque chain(NewDigestBIO(m_digest));
    chain.PushBack(NewBIO(BIO_s_null()));
    m_chain = std::move(chain);
}

void OpenSSLHash::Receive(ConstData data) { m_chain.First() << data; }

void OpenSSLHash::ReceiveEnd() { FlushBIO(m_chain.First()); }

OpenSSLHashValue OpenSSLHash::Value() const { return OpenSSLHashValue(m_chain.First()); }
