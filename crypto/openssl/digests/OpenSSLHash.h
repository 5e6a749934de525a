// Message digests of data pushed through a DataReceiver. EVPInitializer is
// the process-wide registry of the two digests the system uses, MD5 and
// SHA-1, each registered with OpenSSL's digest table on its first request
// (thread-safe). OpenSSLHash computes the digest of the bytes received
// since its Start in the context of a digest BIO, which heads a chain with a
// null sink so that signature checks can find the digest state in it. The
// chain is made by the first Start and reused by later ones of the same
// method, so a hasher that digests many small pieces costs no more than the
// digest itself. The hasher fetches its method from OpenSSL 3's providers
// once, under the default properties in force at its first Start with that
// method (FIPS or not), and keeps it while it lives. OpenSSL 3 frees its
// digest table at exit by itself (EVP_cleanup is gone), so the registry has
// nothing to tear down. Short SHA-1 digests skip OpenSSL's context: where
// the processor has the SHA extensions (SHA1Instructions) and the process is
// outside FIPS mode, the first cGatherLimit bytes since Start are gathered
// and Value() digests them itself; a longer input, or a request for the
// digest BIO, hands the gathered bytes to the BIO's context, which digests
// the rest as for every other method. One hasher belongs to one thread at a
// time.
//
//   OpenSSLHash hash;
//   StartReceiveAndEnd(hash(SHA1()), data);
//   std::string hex = hash.Value().AsHexString();
#pragma once

#include <openssl/evp.h>

#include "crypto/openssl/pkcs7/AutoBIO.h"
#include "crypto/openssl/digests/OpenSSLHashValue.h"
#include "foundation/streams/DataReceiver.h"

class EVPInitializer {
public:
    // Throws OpenSSLNotInitialized before InitializeOpenSSL (OpenSSLSetup.h).
    static const EVPInitializer& The();

    // Throw EVP_add_digest_Failed when OpenSSL refuses the registration;
    // the next request then tries again.
    const EVP_MD* MD5() const;
    const EVP_MD* SHA1() const;

    // EVP_add_digest; returns the digest. Throws EVP_add_digest_Failed.
    static const EVP_MD* AddHash(const EVP_MD* digest);

private:
    EVPInitializer() = default;
    template <typename> friend class ProcessWide;
};

// OpenSSL's SHA-1 method, registered on the first call. Throws
// OpenSSLNotInitialized before the set-up.
const EVP_MD* SHA1();

class OpenSSLHash : public DataReceiver {
public:
    OpenSSLHash()
        : m_digest(nullptr),
          m_context(nullptr),
          m_fetched(nullptr),
          m_fetchedFor(nullptr),
          m_instructions(false),
          m_gathering(false),
          m_gathered(0),
          m_finished(false) {}
    ~OpenSSLHash() override;
    OpenSSLHash(const OpenSSLHash&) = delete;
    OpenSSLHash& operator=(const OpenSSLHash&) = delete;

    // Binds the digest method for the next Start.
    DataReceiver& operator()(const EVP_MD* digest);

    using DataReceiver::Receive;
    // Begins a new digest, dropping any earlier one. Throws
    // NewDigestBIOFailed (no method bound, say) or NewBIOFailed.
    void Start() override;
    // Throws BIOWriteFailed (also before Start).
    void Receive(ConstData data) override;
    // Nothing to do: no byte waits in the chain.
    void ReceiveEnd() override;

    // The digest BIO, for reading the digest state without finishing it;
    // null before the first Start. Bytes gathered for a short SHA-1 are
    // handed to its context first (throws BIOWriteFailed when that fails).
    BIO* Bio();
    // The digest of everything received since Start. Reading it finishes
    // the digest: Start again before digesting more. Asked again, it gives
    // the same value; before any Start, the empty value.
    OpenSSLHashValue Value() const;

    // The most bytes a short SHA-1 gathers: past that OpenSSL's set-up is a
    // small part of the digest's time.
    static constexpr uint32_t cGatherLimit = 1024;

private:
    const EVP_MD* m_digest;  // not owned
    AutoBIODeque m_chain;    // the digest BIO, then the null sink
    EVP_MD_CTX* m_context;   // the digest BIO's context; null until Start
    EVP_MD* m_fetched;       // the provider's method for m_fetchedFor; owned
    const EVP_MD* m_fetchedFor;
    bool m_instructions;     // m_fetched is SHA-1 and SHA1Instructions serve it
    bool m_gathering;        // the bytes since Start are in m_gather, not the context
    uint32_t m_gathered;     // how many
    byte m_gather[cGatherLimit];
    mutable bool m_finished;  // Value() has finished the digest since Start
    mutable OpenSSLHashValue m_value;  // what it gave

    void FetchMethod();
    // Starts the context and digests the gathered bytes in it. Throws
    // BIOWriteFailed.
    void HandOver();
};
