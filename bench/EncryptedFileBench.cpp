// Writing "##SE001" (EncryptedFileWriter: envelope, cipher BIO, 1024-byte
// OCTET STRING pieces) beside raw EVP AES-256-CBC over the same 8 MiB of
// plaintext in 64 KiB pieces. The writer must reach 0.8 of the raw cipher.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <random>
#include <string>

#include "bench/ByteCounter.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/trust/encryption/EncryptedFileWriter.h"
#include "foundation/streams/DataReceiver.h"

namespace {

// Times two ways of encrypting one shared random plaintext, so that the writer's overhead shows as
// the gap between two rates. Both loops walk the plaintext in cPiece steps and report its size,
// not the ciphertext's. Plaintext and recipient certificate are built on first use, ahead of the
// timed loops, and kept until the process ends.
constexpr size_t cPlaintext = 8u << 20;
// Has to divide cPlaintext, because both loops pass a full cPiece at every step and have no
// shorter last one: 8 MiB / 64 KiB is 128 whole pieces.
constexpr size_t cPiece = 64u << 10;

const std::string& Plaintext() {
    static const std::string bytes = [] {
        std::mt19937 random(5);
        std::string text(cPlaintext, '\0');
        for (char& c : text) c = static_cast<char>(random());
        return text;
    }();
    return bytes;
}

// Counts what reaches the file.
class CountingSink : public DataReceiver {
public:
    using DataReceiver::Receive;
    void Receive(ConstData data) override { m_count += data.Length(); }
    size_t m_count = 0;
};

X509* Recipient() {
    static X509* certificate = [] {
        InitializeOpenSSL(false);
        EVP_PKEY* key = EVP_RSA_gen(2048);
        X509* made = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(made), 1);
        X509_gmtime_adj(X509_getm_notBefore(made), 0);
        X509_gmtime_adj(X509_getm_notAfter(made), 3600);
        X509_NAME* name = X509_get_subject_name(made);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("bench"), -1, -1, 0);
        X509_set_issuer_name(made, name);
        X509_set_pubkey(made, key);
        X509_sign(made, key, EVP_sha256());
        // X509_set_pubkey took its own reference, so this gives up only the local one and the
        // certificate keeps its key.
        EVP_PKEY_free(key);
        return made;
    }();
    return certificate;
}

void ThroughEncryptedFileWriter(benchmark::State& state) {
    const std::string& plaintext = Plaintext();
    X509* recipient = Recipient();
    CountingSink sink;
    EncryptedFileWriter writer;
    // The chain is set up once; Start and ReceiveEnd then bracket one complete message per
    // iteration on the same head.
    DataReceiver& head = writer(sink, recipient, EVP_aes_256_cbc());
    for (auto _ : state) {
        head.Start();
        for (size_t at = 0; at < plaintext.size(); at += cPiece) {
            head.Receive(ConstData(plaintext.data() + at, static_cast<uint32_t>(cPiece)));
        }
        head.ReceiveEnd();
        benchmark::DoNotOptimize(sink.m_count);
    }
    ReportBytes(state, plaintext.size());
}

void RawEVPAES256CBC(benchmark::State& state) {
    InitializeOpenSSL(false);
    const std::string& plaintext = Plaintext();
    unsigned char key[32] = {1};
    unsigned char iv[16] = {2};
    // EVP_EncryptUpdate may write up to a block more than it is given, hence the spare bytes. Each
    // piece overwrites the one before.
    std::string out(cPiece + 32, '\0');
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        // Initializing again in every iteration restarts the CBC chain from iv on the reused
        // context.
        EVP_EncryptInit_ex(context, EVP_aes_256_cbc(), nullptr, key, iv);
        size_t written = 0;
        for (size_t at = 0; at < plaintext.size(); at += cPiece) {
            int length = 0;
            EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &length,
                              reinterpret_cast<const unsigned char*>(plaintext.data() + at), static_cast<int>(cPiece));
            written += static_cast<size_t>(length);
        }
        int length = 0;
        // The plaintext is a multiple of 16 bytes, so padding adds a whole block here: written
        // ends at 8388608 + 16 = 8388624.
        EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(out.data()), &length);
        benchmark::DoNotOptimize(written += static_cast<size_t>(length));
    }
    EVP_CIPHER_CTX_free(context);
    ReportBytes(state, plaintext.size());
}

}  // namespace

BENCHMARK(ThroughEncryptedFileWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(RawEVPAES256CBC)->Unit(benchmark::kMillisecond);
