// Uploading a 50 MB buffered file to the test relay on loopback in pieces of
// 131072 bytes (after the first of 200), beside a Python http.client loop
// posting the same pieces to the same relay (bench/upload_post.py). The
// manager's steps are called back to back, without the worker's waits
// between pieces (at least 100 ms each by design), so the figure is the
// work of a piece: the copy into the chunk file, the post and the judging of
// the answer. Goal: at least half the peer's speed. Wall-clock time: the
// relay's side of either is in another process.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/ByteCounter.h"
#include "bench/CommandOutput.h"
#include "bench/ScratchStorage.h"
#include "reporting/uploads/UploadBuffer.h"
#include "reporting/uploads/UploadManager.h"
#include "support/TestRelay.h"

namespace {

constexpr size_t cFileBytes = 50u << 20;
constexpr uint32_t cChunkBytes = 131072;

std::string PeerScript() { return std::string(ZIV_SOURCE_DIR) + "/bench/upload_post.py"; }

// The relay, a scratch storage root and one random 50 MB file, made once for
// both benchmarks.
class UploadSetting {
public:
    UploadSetting() : m_storage("ziv-upload-bench-"), m_relay(std::vector<testsupport::RelaySite>{}) {
        m_source = m_storage.Directory() + "/source.bin";
        CommandOutput("head -c " + std::to_string(cFileBytes) + " /dev/urandom > '" + m_source + "'");
        m_ready = std::string(UploadBufferDirectory().FullPathName()) + "/" + cUploadReadyFolderName;
        std::filesystem::create_directories(m_ready);
    }

    testsupport::TestRelay& Relay() { return m_relay; }
    const std::string& Source() const { return m_source; }
    const std::string& Ready() const { return m_ready; }
    std::string Chunk() const { return m_storage.Directory() + "/chunk"; }
    // A name the relay has not seen, so each run starts from nothing.
    std::string FreshName() { return std::to_string(++m_runs) + std::string(39, 'f'); }
    // Forgets what the relay keeps of an upload.
    // Forgets what the relay keeps of an upload; false when it does not
    // hold the whole file.
    bool Drop(const std::string& name) {
        std::string bytes;
        const bool whole = m_relay.Uploaded(name, bytes) && bytes.size() == cFileBytes;
        std::filesystem::remove(m_relay.UploadedFile(name));
        return whole;
    }

private:
    ScratchStorage m_storage;
    testsupport::TestRelay m_relay;
    std::string m_source;
    std::string m_ready;
    unsigned m_runs = 0;
};

UploadSetting& Setting() {
    static UploadSetting setting;
    return setting;
}

void BM_UploadManager(benchmark::State& state) {
    UploadSetting& setting = Setting();
    UploadManager manager(true, FileLocation(setting.Chunk().c_str()));
    manager.SetParentRelay(setting.Relay().URL().c_str());
    manager.SetChunkSize(cChunkBytes);
    for (auto _ : state) {
        state.PauseTiming();
        const std::string name = setting.FreshName();
        const std::string buffered = setting.Ready() + "/" + name;
        std::filesystem::copy_file(setting.Source(), buffered);
        manager.DoWork();  // the scan
        state.ResumeTiming();
        while (std::filesystem::exists(buffered)) {
            manager.DoWork();
            const std::string progress(manager.GetUploadProgress());
            if (progress.rfind("Error", 0) == 0) {
                state.SkipWithError(progress.c_str());
                return;
            }
        }
        state.PauseTiming();
        if (!setting.Drop(name)) {
            state.SkipWithError("the relay does not hold the whole file");
            return;
        }
        state.ResumeTiming();
    }
    ReportBytes(state, cFileBytes);
}
BENCHMARK(BM_UploadManager)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_PythonHttpClient(benchmark::State& state) {
    UploadSetting& setting = Setting();
    for (auto _ : state) {
        const std::string name = setting.FreshName();
        const std::string command = "python3 '" + PeerScript() + "' " +
                                    std::to_string(setting.Relay().Port()) + " " + name + " '" + setting.Source() +
                                    "' " + std::to_string(cChunkBytes);
        std::string held;
        try {
            held = CommandOutput(command);
        } catch (const std::runtime_error& error) {
            state.SkipWithError(error.what());
            return;
        }
        state.PauseTiming();
        if (std::strtoull(held.c_str(), nullptr, 10) != cFileBytes || !setting.Drop(name)) {
            state.SkipWithError("the Python upload is incomplete");
            return;
        }
        state.ResumeTiming();
    }
    ReportBytes(state, cFileBytes);
}
BENCHMARK(BM_PythonHttpClient)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
