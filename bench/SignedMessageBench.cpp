// Verifying a 10 MB signed message made by `openssl smime -sign -md sha1`:
// the signed-message reader (MIME, canonical SHA-1 digest of the signed part,
// the PKCS#7 signature checked) beside libcrypto doing the same work on the
// same bytes (SMIME_read_PKCS7 and PKCS7_verify without chain checks; and,
// the strong peer, CMS_verify on the signed part located in place). The
// reader must reach 0.8 of libcrypto. The canonical digest alone (the
// signed part's lines through the signature splitter into SHA-1) is measured
// beside one SHA-1 pass over the same bytes, which it must reach to 0.95;
// CanonicalDigestBesideOneSHA1Pass times the two in alternation (see
// PairedTiming.h), "ratio" is the digest's speed over the pass's. The
// digest checks the line breaks of a run this long on a second thread
// where the process may use two processors (pinned to one, it checks them
// itself, slice by slice).
#include <benchmark/benchmark.h>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "bench/PairedTiming.h"
#include "crypto/openssl/digests/OpenSSLHash.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/signed/SignatureSplitter.h"
#include "crypto/trust/signatures/SignatureSet.h"
#include "foundation/streams/LineMaker.h"
#include "formats/mime/MessageMaker.h"
#include "crypto/signed/SignedMessageMaker.h"

namespace {

// The signed part: a header, then 10 MB of 70-character lines, CR LF each.
const std::string& Body() {
    static const std::string body = [] {
        std::mt19937 random(9);
        std::string text = "Content-Type: text/plain\r\n\r\n";
        while (text.size() < 10u * 1000 * 1000) {
            std::string line(70, ' ');
            for (char& c : line) c = static_cast<char>('a' + random() % 26);
            text += line + "\r\n";
        }
        return text;
    }();
    return body;
}

// The signed message, made once in a scratch directory by the openssl command.
const std::string& Message() {
    static const std::string message = [] {
        char directory[] = "/tmp/signed-bench-XXXXXX";
        if (!mkdtemp(directory)) std::abort();
        const std::string dir = directory;
        const std::string& body = Body();
        std::ofstream(dir + "/body.txt", std::ios::binary) << body;
        const std::string command =
            "cd " + dir +
            " && openssl req -x509 -newkey rsa:2048 -nodes -keyout k.pem -out c.pem -subj /CN=bench -days 2 2>/dev/null"
            " && openssl smime -sign -md sha1 -in body.txt -signer c.pem -inkey k.pem -out m.eml";
        if (std::system(command.c_str()) != 0) std::abort();
        std::ifstream in(dir + "/m.eml", std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        std::system(("rm -rf " + dir).c_str());
        return bytes.str();
    }();
    return message;
}

void ThroughSignedMessageMaker(benchmark::State& state) {
    InitializeOpenSSL(false);
    const std::string& message = Message();
    SignatureSet set;
    SignedMessageMaker reader;
    MessageMaker parser;
    LineMaker lines;
    DataReceiver& head = lines(parser(reader(LineReceiver::ignore, set)));
    for (auto _ : state) {
        StartReceiveAndEnd(head, ConstData(message));
        if (set.VerifiedCount() != 1) std::abort();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.size()));
}

void LibcryptoSMIMEVerify(benchmark::State& state) {
    InitializeOpenSSL(false);
    const std::string& message = Message();
    for (auto _ : state) {
        BIO* in = BIO_new_mem_buf(message.data(), static_cast<int>(message.size()));
        BIO* content = nullptr;
        PKCS7* signature = SMIME_read_PKCS7(in, &content);
        if (!signature) std::abort();
        if (PKCS7_verify(signature, nullptr, nullptr, content, nullptr, PKCS7_NOVERIFY) != 1) std::abort();
        PKCS7_free(signature);
        BIO_free(content);
        BIO_free(in);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.size()));
}

// The strong peer: the signed part and the signature located in place with
// memmem on the boundary, the Base64 signature read through a BIO, and
// CMS_verify over the signed part's bytes (no chain checks).
void CMSVerifyInPlace(benchmark::State& state) {
    InitializeOpenSSL(false);
    const std::string& message = Message();
    for (auto _ : state) {
        const char* const start = message.data();
        const char* const end = start + message.size();
        const char* key = static_cast<const char*>(::memmem(start, message.size(), "boundary=\"", 10));
        if (!key) std::abort();
        key += 10;
        const char* keyEnd = static_cast<const char*>(std::memchr(key, '"', static_cast<size_t>(end - key)));
        if (!keyEnd) std::abort();
        const std::string delimiter = "--" + std::string(key, keyEnd);
        const char* first = static_cast<const char*>(
            ::memmem(keyEnd, static_cast<size_t>(end - keyEnd), delimiter.data(), delimiter.size()));
        if (!first) std::abort();
        const char* lineEnd = static_cast<const char*>(std::memchr(first, '\n', static_cast<size_t>(end - first)));
        if (!lineEnd) std::abort();
        const char* content = lineEnd + 1;
        const std::string next = "\n" + delimiter;
        const char* second = static_cast<const char*>(
            ::memmem(content, static_cast<size_t>(end - content), next.data(), next.size()));
        if (!second) std::abort();
        const char* contentEnd = second > content && second[-1] == '\r' ? second - 1 : second;
        const char* signatureHeader = second + next.size();
        const char* signature = static_cast<const char*>(
            ::memmem(signatureHeader, static_cast<size_t>(end - signatureHeader), "\n\n", 2));
        const char* crlfSignature = static_cast<const char*>(
            ::memmem(signatureHeader, static_cast<size_t>(end - signatureHeader), "\r\n\r\n", 4));
        if (crlfSignature && (!signature || crlfSignature < signature)) signature = crlfSignature + 2;
        if (!signature) std::abort();
        signature += 2;
        const char* signatureEnd = static_cast<const char*>(
            ::memmem(signature, static_cast<size_t>(end - signature), next.data(), next.size()));
        if (!signatureEnd) std::abort();
        BIO* text = BIO_new_mem_buf(signature, static_cast<int>(signatureEnd - signature));
        BIO* base64 = BIO_push(BIO_new(BIO_f_base64()), text);
        CMS_ContentInfo* cms = d2i_CMS_bio(base64, nullptr);
        BIO_free_all(base64);
        if (!cms) std::abort();
        BIO* data = BIO_new_mem_buf(content, static_cast<int>(contentEnd - content));
        if (CMS_verify(cms, nullptr, nullptr, data, nullptr, CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY) != 1)
            std::abort();
        BIO_free(data);
        CMS_ContentInfo_free(cms);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.size()));
}

// The signed part's lines (CR LF already, so the canonical form is the same
// bytes) through the splitter's digest feed into SHA-1.
struct CanonicalDigestChain {
    OpenSSLHash hash;
    SignatureSplitter splitter;
    LineMaker lines;
    DataReceiver& head = lines(splitter(LineReceiver::ignore, hash(SHA1()), LineReceiver::ignore));

    void Digest(const std::string& body) {
        StartReceiveAndEnd(head, ConstData(body));
        splitter.Reset();
        benchmark::DoNotOptimize(hash.Value());
    }
};

// The peer: one SHA-1 pass over the same bytes; digest gets its 20 bytes.
bool OneSHA1(const std::string& body, unsigned char* digest) {
    unsigned int length = 0;
    EVP_Digest(body.data(), body.size(), digest, &length, EVP_sha1(), nullptr);
    benchmark::DoNotOptimize(digest);
    return length == 20;
}

void CanonicalDigest(benchmark::State& state) {
    InitializeOpenSSL(false);
    const std::string& body = Body();
    CanonicalDigestChain chain;
    for (auto _ : state) chain.Digest(body);
    OpenSSLHash whole;
    StartReceiveAndEnd(whole(SHA1()), ConstData(body));
    if (chain.hash.Value() != whole.Value()) state.SkipWithError("the canonical digest differs");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

void OneSHA1Pass(benchmark::State& state) {
    InitializeOpenSSL(false);
    const std::string& body = Body();
    for (auto _ : state) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        OneSHA1(body, digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

void CanonicalDigestBesideOneSHA1Pass(benchmark::State& state) {
    InitializeOpenSSL(false);
    const std::string& body = Body();
    CanonicalDigestChain chain;
    unsigned char digest[EVP_MAX_MD_SIZE];
    RunPaired(
        state, [] {},
        [&] {
            chain.Digest(body);
            return true;
        },
        [&] { return OneSHA1(body, digest); });
    if (!(chain.hash.Value() == OpenSSLHashValue(ConstData(digest, 20)))) state.SkipWithError("the canonical digest differs");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

}  // namespace

BENCHMARK(CanonicalDigestBesideOneSHA1Pass)->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(CanonicalDigest)->Unit(benchmark::kMillisecond);
BENCHMARK(OneSHA1Pass)->Unit(benchmark::kMillisecond);
BENCHMARK(ThroughSignedMessageMaker)->Unit(benchmark::kMillisecond);
BENCHMARK(LibcryptoSMIMEVerify)->Unit(benchmark::kMillisecond);
BENCHMARK(CMSVerifyInPlace)->Unit(benchmark::kMillisecond);
