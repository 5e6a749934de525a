// The resumable download against curl, side by side against the same nginx
// on 127.0.0.1: one 500 MB file fetched by HttpGet with the resumable
// handler (per-block SHA-1 records, then the whole-file SHA-1 check and the
// move into place) versus `curl -o` of the same file followed by `sha1sum`,
// and versus one native pass in this process (a socket, SHA-1 while writing,
// the rename). ResumableDownloadBeside/NativePass times the download and
// the native pass reading 1 MiB at a time in alternation (see
// PairedTiming.h; "ratio" is the download's speed over the pass's, goal
// 0.9 or better; "flush_ms" the time the download's flushes took, most of
// it beside the transfer, which the pass does not flush); /DurableNativePass the same beside the pass that
// flushes its file once before the rename. The download makes its file
// durable before it gets its name, so at best it takes as long as the disk
// needs to take 500 MB for good.
// The file and nginx are made once per run. The size can be lowered for a
// quick look with ZIV_DOWNLOAD_BENCH_MB=<megabytes>; skip the pair with
// --benchmark_filter=-Download.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "bench/CommandOutput.h"
#include "bench/LoopbackGet.h"
#include "bench/NginxFilePeer.h"
#include "bench/PairedTiming.h"
#include "runtime/files/FileSystemCalls.h"
#include "transport/http/messages/AuthenticationHandler.h"
#include "transport/http/downloads/DownloadFileInfo.h"
#include "transport/http/downloads/HttpGet.h"
#include "transport/http/downloads/HttpRestartableHandler.h"

namespace {

uint64_t FileBytes() {
    const char* megabytes = std::getenv("ZIV_DOWNLOAD_BENCH_MB");
    return (megabytes ? std::strtoull(megabytes, nullptr, 10) : 500) * 1000 * 1000;
}

void BM_ZivResumableDownload(benchmark::State& state) {
    NginxFilePeer& peer = NginxFilePeer::The(FileBytes());
    DownloadFileInfo info;
    info.m_hash = peer.Sha1().c_str();
    info.m_size = std::to_string(FileBytes()).c_str();
    HttpRestartableHandler handler;
    AuthenticationHandler credentials;
    for (auto _ : state) {
        state.PauseTiming();
        std::remove((peer.Dir() + "/job/1").c_str());
        state.ResumeTiming();
        handler.Set(info, peer.URL().c_str(), FileLocation((peer.Dir() + "/job").c_str()), 1, 0, "", false, 0, 0, 0);
        if (!handler.NeedToReceive()) throw std::runtime_error("nothing to fetch");
        HttpGet(handler, credentials, TimeInterval::Seconds(60));
        if (!handler.EndReceived()) throw std::runtime_error("download incomplete");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes()));
}
BENCHMARK(BM_ZivResumableDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlDownloadThenSha1sum(benchmark::State& state) {
    NginxFilePeer& peer = NginxFilePeer::The(FileBytes());
    const std::string output = peer.Dir() + "/job/curl.bin";
    const std::string command = "curl -s -f -o '" + output + "' '" + peer.URL() + "' && sha1sum '" + output + "'";
    for (auto _ : state) {
        if (CommandOutput(command).substr(0, 40) != peer.Sha1()) throw std::runtime_error("curl's copy differs");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes()));
}
BENCHMARK(BM_CurlDownloadThenSha1sum)->Unit(benchmark::kMillisecond)->UseRealTime();

// One GET on a plain socket, the body hashed and written as it comes, the
// file renamed into place; the digest compared with the file's. Durable,
// the file is flushed before the rename, as the download does.
bool NativeDownload(const std::string& url, const std::string& target, const std::string& sha1, bool durable = false) {
    const size_t colon = url.rfind(':');
    const size_t slash = url.find('/', colon);
    const int fd =
        OpenLoopbackGet(static_cast<uint16_t>(std::atoi(url.substr(colon + 1, slash - colon - 1).c_str())), url.substr(slash));
    if (fd < 0) return false;
    const std::string part = target + ".part";
    int out = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EVP_MD* method = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, method, nullptr);
    std::vector<char> buffer(1 << 20);
    ResponseBody body;
    bool ok = out >= 0;
    for (ssize_t got; ok && (got = read(fd, buffer.data(), buffer.size())) > 0;) {
        const char* data = buffer.data();
        size_t length = static_cast<size_t>(got);
        if (!body.Take(data, length)) continue;
        EVP_DigestUpdate(context, data, length);
        ok = ::write(out, data, length) == static_cast<ssize_t>(length);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(context, digest, &size);
    EVP_MD_CTX_free(context);
    EVP_MD_free(method);
    close(fd);
    if (durable) ok = ok && fdatasync(out) == 0;
    ok = close(out) == 0 && ok;
    char hex[2 * EVP_MAX_MD_SIZE + 1];
    for (unsigned int i = 0; i < size; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return ok && sha1 == std::string(hex, 2 * size) && rename(part.c_str(), target.c_str()) == 0;
}

void BM_NativeDownloadPass(benchmark::State& state) {
    NginxFilePeer& peer = NginxFilePeer::The(FileBytes());
    const std::string target = peer.Dir() + "/job/native.bin";
    for (auto _ : state) {
        if (!NativeDownload(peer.URL(), target, peer.Sha1())) throw std::runtime_error("the native pass failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes()));
}
BENCHMARK(BM_NativeDownloadPass)->Unit(benchmark::kMillisecond)->UseRealTime();

// The file layer's flushes, timed: nanoseconds in them, whichever thread
// (the early flushes on the flush queue's thread overlap the transfer).
std::atomic<int64_t> flushNanoseconds{0};

template <int (*Flush)(int)>
int TimedFlush(int fd) {
    const auto start = std::chrono::steady_clock::now();
    const int result = Flush(fd);
    flushNanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                            .count();
    return result;
}

void ResumableDownloadBeside(benchmark::State& state, bool durablePeer) {
    FileSystemCallsOverride timedFlushes;
    timedFlushes.Calls().FSync = TimedFlush<::fsync>;
    timedFlushes.Calls().FDataSync = TimedFlush<::fdatasync>;
    flushNanoseconds = 0;
    NginxFilePeer& peer = NginxFilePeer::The(FileBytes());
    DownloadFileInfo info;
    info.m_hash = peer.Sha1().c_str();
    info.m_size = std::to_string(FileBytes()).c_str();
    HttpRestartableHandler handler;
    AuthenticationHandler credentials;
    const std::string ours = peer.Dir() + "/job/1";
    const std::string native = peer.Dir() + "/job/native.bin";
    RunPaired(
        state,
        [&] {
            std::remove(ours.c_str());
            std::remove(native.c_str());
        },
        [&] {
            handler.Set(info, peer.URL().c_str(), FileLocation((peer.Dir() + "/job").c_str()), 1, 0, "", false, 0, 0,
                        0);
            if (!handler.NeedToReceive()) return false;
            HttpGet(handler, credentials, TimeInterval::Seconds(60));
            return handler.EndReceived();
        },
        [&] { return NativeDownload(peer.URL(), native, peer.Sha1(), durablePeer); });
    if (state.iterations() > 0)
        state.counters["flush_ms"] =
            static_cast<double>(flushNanoseconds.load()) / 1e6 / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes()));
}
BENCHMARK_CAPTURE(ResumableDownloadBeside, NativePass, false)
    ->UseManualTime()
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ResumableDownloadBeside, DurableNativePass, true)
    ->UseManualTime()
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);

}  // namespace
