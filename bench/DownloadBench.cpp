// The resumable download against curl, side by side against the same nginx
// on 127.0.0.1: one 500 MB file fetched by HttpGet with the resumable
// handler (per-block SHA-1 records, then the whole-file SHA-1 check and the
// move into place) versus `curl -o` of the same file followed by `sha1sum`.
// The file and nginx are made once per run. The size can be lowered for a
// quick look with ZIV_DOWNLOAD_BENCH_MB=<megabytes>; skip the pair with
// --benchmark_filter=-Download.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "bench/CommandOutput.h"
#include "bench/NginxFilePeer.h"
#include "transport/http/AuthenticationHandler.h"
#include "transport/http/DownloadFileInfo.h"
#include "transport/http/HttpGet.h"
#include "transport/http/HttpRestartableHandler.h"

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

}  // namespace
