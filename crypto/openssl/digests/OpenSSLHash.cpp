#include "crypto/openssl/digests/OpenSSLHash.h"

#include <cstring>

#include "crypto/openssl/OpenSSLError.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/openssl/digests/SHA1Instructions.h"
#include "foundation/lifetime/ProcessWide.h"

// OpenSSL 3 keeps its digest table itself and frees it at exit (EVP_cleanup
// is gone), so the registry has nothing to tear down; registering keeps the
// methods findable by name as the 1.0 code relied on.
const EVPInitializer& EVPInitializer::The() {
    CheckOpenSSLInitialized();
    static ProcessWide<const EVPInitializer> registry;
    return *registry;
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

OpenSSLHash::~OpenSSLHash() { EVP_MD_free(m_fetched); }

// OpenSSL 3 looks a built-in method such as EVP_sha1() up among the
// providers every time a context is initialised with it; the method fetched
// once by its name skips that, under the default properties in force (FIPS
// or not) when the hasher first starts with it. When no provider offers it,
// the built-in method is used and OpenSSL reports the failure. Our own SHA-1
// stands in only for a method a provider offers, and never in FIPS mode,
// where the digest must come from the FIPS provider.
void OpenSSLHash::FetchMethod() {
    EVP_MD_free(m_fetched);
    m_fetched = m_digest ? EVP_MD_fetch(nullptr, EVP_MD_get0_name(m_digest), nullptr) : nullptr;
    m_fetchedFor = m_digest;
    m_instructions = m_fetched && EVP_MD_is_a(m_fetched, "SHA1") && !EVP_default_properties_is_fips_enabled(nullptr) &&
                     SHA1Instructions::Present();
}

void OpenSSLHash::Start() {
    m_finished = false;
    m_gathered = 0;
    // The chain of the last digest is kept for the next one of the same
    // method: starting again only resets the digest BIO's context, or for a
    // short SHA-1 not even that.
    if (m_context && m_digest && m_fetchedFor == m_digest) {
        m_gathering = m_instructions;
        if (m_gathering || EVP_DigestInit_ex(m_context, m_fetched ? m_fetched : m_digest, nullptr) == 1) return;
    }
    m_context = nullptr;
    m_gathering = false;
    FetchMethod();
    AutoBIODeque chain(NewDigestBIO(m_fetched ? m_fetched : m_digest));
    chain.PushBack(NewBIO(BIO_s_null()));
    EVP_MD_CTX* context = nullptr;
    if (BIO_get_md_ctx(chain.First(), &context) < 1 || !context) throw NewDigestBIOFailed();
    m_chain = std::move(chain);
    m_context = context;
    m_gathering = m_instructions;
}

void OpenSSLHash::HandOver() {
    m_gathering = false;
    if (EVP_DigestInit_ex(m_context, m_fetched, nullptr) != 1) throw BIOWriteFailed();
    if (m_gathered > 0 && EVP_DigestUpdate(m_context, m_gather, m_gathered) != 1) throw BIOWriteFailed();
}

// The bytes go straight into the digest BIO's context: passing them through
// the BIO as well would only hand them on to the null sink.
void OpenSSLHash::Receive(ConstData data) {
    if (data.IsEmpty()) return;
    if (m_gathering) {
        if (data.Length() <= cGatherLimit - m_gathered) {
            std::memcpy(m_gather + m_gathered, data.Start(), data.Length());
            m_gathered += data.Length();
            return;
        }
        HandOver();
    }
    if (!m_context || EVP_DigestUpdate(m_context, data.Start(), data.Length()) != 1) throw BIOWriteFailed();
}

// Nothing waits in the chain: the bytes never pass through its BIOs.
void OpenSSLHash::ReceiveEnd() {}

BIO* OpenSSLHash::Bio() {
    if (m_gathering) HandOver();
    return m_chain.First();
}

OpenSSLHashValue OpenSSLHash::Value() const {
    if (!m_context) return OpenSSLHashValue();
    if (m_finished) return m_value;
    m_finished = true;
    if (m_gathering) {
        byte digest[SHA1Instructions::cDigestLength];
        SHA1Instructions::Digest(ConstData(m_gather, m_gathered), digest);
        m_value = OpenSSLHashValue(ConstData(digest, SHA1Instructions::cDigestLength));
        return m_value;
    }
    m_value.Finish(m_context);
    return m_value;
}
