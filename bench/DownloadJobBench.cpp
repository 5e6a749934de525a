// A whole download job through the download manager against curl, side by
// side against the same nginx on 127.0.0.1: one 500 MB file submitted as a
// job (its own thread, per-block SHA-1 records, the whole-file SHA-1 check,
// the move into place and the success marker), the manager polled until it
// reports the job, versus `curl -o` of the same file followed by `sha1sum`.
// The file and nginx are made once per run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "actions/downloads/DownloadConfiguration.h"
#include "actions/downloads/DownloadList.h"
#include "actions/downloads/DownloadManager.h"
#include "bench/CommandOutput.h"
#include "bench/NginxFilePeer.h"

namespace {

constexpr uint64_t cFileBytes = 500ull * 1000 * 1000;
constexpr uint64_t cActionId = 77;

void BM_ZivDownloadJob(benchmark::State& state) {
    NginxFilePeer& peer = NginxFilePeer::The(cFileBytes);
    const std::string storage = peer.Dir() + "/job/__ZIVData/__Download";
    DownloadManager manager;
    manager.SetStoragePath(FileLocation(storage.c_str()));
    if (manager.IsUnconfigured()) throw std::runtime_error("no storage folder");
    DownloadList list;
    const std::string size = "size:" + std::to_string(cFileBytes);
    const std::string hash = "sha1:" + peer.Sha1();
    list.Add(ConstData(peer.URL()), ConstData(size), ConstData(hash), ConstData(""), true);
    for (auto _ : state) {
        state.PauseTiming();
        manager.Cancel(cActionId, "");
        state.ResumeTiming();
        if (manager.ProcessJobRequest(cActionId, "", list, DownloadConfiguration(), true) !=
            DownloadManager::JobInProgress) {
            throw std::runtime_error("job not started");
        }
        for (uint64_t finished = 0; finished != cActionId;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            manager.DoWork(finished, "");
        }
        uint32_t interval = 0;
        if (manager.DownloadStatus(cActionId, "", interval, false) != DownloadManager::JobReady) {
            throw std::runtime_error("job did not finish its file");
        }
    }
    manager.Cancel(cActionId, "");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * cFileBytes));
}
BENCHMARK(BM_ZivDownloadJob)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlDownloadThenSha1sumForJob(benchmark::State& state) {
    NginxFilePeer& peer = NginxFilePeer::The(cFileBytes);
    const std::string output = peer.Dir() + "/job/curl.bin";
    const std::string command = "curl -s -f -o '" + output + "' '" + peer.URL() + "' && sha1sum '" + output + "'";
    for (auto _ : state) {
        if (CommandOutput(command).substr(0, 40) != peer.Sha1()) throw std::runtime_error("curl's copy differs");
    }
    std::remove(output.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * cFileBytes));
}
BENCHMARK(BM_CurlDownloadThenSha1sumForJob)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
