// SHA-1 and MD5 through OpenSSLHash beside OpenSSL's own digest calls on the
// same bytes, for one 1 MiB piece and for 64-byte pieces digested one by one
// (the block and version digests). The peers: a reused EVP_MD_CTX
// (EVP_DigestInit_ex, EVP_DigestUpdate, EVP_DigestFinal_ex), the fastest use
// of the raw API (with the built-in method, and with the method fetched from
// the provider once), and the one-shot EVP_Digest. OpenSSLHash must reach
// 0.9 of the fastest; its 64-byte SHA-1 takes the SHA extensions where the
// processor has them, its 1 MiB one OpenSSL's context.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <random>
#include <string>

#include "bench/ByteCounter.h"
#include "crypto/openssl/digests/OpenSSLHash.h"
#include "crypto/openssl/OpenSSLSetup.h"

namespace {

const std::string& Bytes() {
    static const std::string bytes = [] {
        std::mt19937 random(3);
        std::string text(1u << 20, '\0');
        for (char& c : text) c = static_cast<char>(random());
        return text;
    }();
    return bytes;
}

const EVP_MD* Method(int64_t which) {
    InitializeOpenSSL(false);
    return which == 0 ? SHA1() : EVPInitializer::The().MD5();
}

void Label(benchmark::State& state) {
    state.SetLabel(state.range(0) == 0 ? "sha1" : "md5");
    ReportBytes(state, static_cast<size_t>(state.range(1)));
}

void ThroughOpenSSLHash(benchmark::State& state) {
    const EVP_MD* method = Method(state.range(0));
    const std::string& bytes = Bytes();
    const ConstData piece(bytes.data(), static_cast<uint32_t>(state.range(1)));
    OpenSSLHash hash;
    DataReceiver& receiver = hash(method);
    for (auto _ : state) {
        receiver.Start();
        receiver.Receive(piece);
        receiver.ReceiveEnd();
        OpenSSLHashValue value = hash.Value();
        benchmark::DoNotOptimize(value);
    }
    Label(state);
}

// Digests the benchmark's piece with method through one EVP_MD_CTX, reused
// by every iteration.
void DigestThroughReusedContext(benchmark::State& state, const EVP_MD* method) {
    const std::string& bytes = Bytes();
    const size_t length = static_cast<size_t>(state.range(1));
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    for (auto _ : state) {
        EVP_DigestInit_ex(context, method, nullptr);
        EVP_DigestUpdate(context, bytes.data(), length);
        EVP_DigestFinal_ex(context, digest, &size);
        benchmark::DoNotOptimize(digest);
    }
    EVP_MD_CTX_free(context);
    Label(state);
}

void ReusedEVPContext(benchmark::State& state) { DigestThroughReusedContext(state, Method(state.range(0))); }

// The same with the method fetched from the provider once, which spares
// OpenSSL 3 its look-up of the built-in method at every initialisation.
void ReusedEVPContextFetched(benchmark::State& state) {
    EVP_MD* method = EVP_MD_fetch(nullptr, EVP_MD_get0_name(Method(state.range(0))), nullptr);
    DigestThroughReusedContext(state, method);
    EVP_MD_free(method);
}

void OneShotEVPDigest(benchmark::State& state) {
    const EVP_MD* method = Method(state.range(0));
    const std::string& bytes = Bytes();
    const size_t length = static_cast<size_t>(state.range(1));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    for (auto _ : state) {
        EVP_Digest(bytes.data(), length, digest, &size, method, nullptr);
        benchmark::DoNotOptimize(digest);
    }
    Label(state);
}

// {method: 0 SHA-1, 1 MD5} x {piece size}
void Cases(benchmark::internal::Benchmark* benchmark) {
    for (int64_t method : {0, 1}) {
        for (int64_t size : {int64_t{64}, int64_t{1} << 20}) benchmark->Args({method, size});
    }
}

BENCHMARK(ThroughOpenSSLHash)->Apply(Cases);
BENCHMARK(ReusedEVPContext)->Apply(Cases);
BENCHMARK(ReusedEVPContextFetched)->Apply(Cases);
BENCHMARK(OneShotEVPDigest)->Apply(Cases);

}  // namespace
