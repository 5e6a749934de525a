// Building an archive of 1,000 changed files (200 MB) on the main thread, as
// "archive now" does it (every file hashed and copied into "Next", the index
// written, the stream compressed into "Archive.dat", handed to the buffer),
// beside the shell's way of the same work on the same files: sha1sum of
// every file, then tar -czf of the folder. The files stay in the page cache,
// so both measure the digest, the copy and the compression. Goal: the
// archive at 0.7 of the peer's speed or better.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "bench/ByteCounter.h"
#include "bench/CommandOutput.h"
#include "bench/ScratchStorage.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "reporting/uploads/ArchiveManager.h"
#include "runtime/configuration/SettingValueAccess.h"

namespace {

constexpr int cFiles = 1000;
constexpr size_t cFileBytes = 200000;

// The scratch storage with the file set's folder: text-like content (base64
// of random bytes, so it compresses as logs and documents do, not as zeros).
class FileSetFixture {
public:
    FileSetFixture() : m_storage("ziv-archive-bench-") {
        InitializeOpenSSL(false);
        m_files = m_storage.Directory() + "/files";
        CommandOutput("mkdir -p '" + m_files + "' && cd '" + m_files + "' && head -c " +
                      std::to_string(cFiles * cFileBytes * 3 / 4) + " /dev/urandom | base64 -w 100 | split -d -a 4 -b " +
                      std::to_string(cFileBytes) + " - file && ls | wc -l");
        SetSettingValueString("_ZIVClient_ArchiveManager_FileSet-bench", m_files.c_str());
        SetSettingValueString("_ZIVClient_ArchiveManager_OperatingMode", "2");
        SetSettingValueString("_ZIVClient_ArchiveManager_MaxArchiveSize", "4000000000");
        m_global = m_storage.Directory() + "/__ZIVData/__Global";
        m_manager = std::make_unique<ArchiveManager>();
    }

    // Forget what went out, so that every file counts as changed again.
    void Forget() const { CommandOutput("rm -rf '" + m_global + "/Archive/Last' '" + m_global + "/Upload/sha1'"); }

    ArchiveManager& Manager() { return *m_manager; }
    const std::string& Directory() const { return m_storage.Directory(); }

private:
    ScratchStorage m_storage;
    std::string m_files;
    std::string m_global;
    std::unique_ptr<ArchiveManager> m_manager;
};

FileSetFixture& TheFiles() {
    static FileSetFixture files;
    return files;
}

void BM_ArchiveBuild(benchmark::State& state) {
    FileSetFixture& files = TheFiles();
    for (auto _ : state) {
        state.PauseTiming();
        files.Forget();
        state.ResumeTiming();
        const std::string answer = files.Manager().ArchiveNow(1);
        if (!answer.empty()) throw std::runtime_error(answer);
    }
    ReportBytes(state, cFiles * cFileBytes);
}
BENCHMARK(BM_ArchiveBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sha1sumThenTarCzf(benchmark::State& state) {
    FileSetFixture& files = TheFiles();
    const std::string command = "cd '" + files.Directory() + "' && sha1sum files/* > sums && tar -czf files.tgz files";
    for (auto _ : state) CommandOutput(command);
    ReportBytes(state, cFiles * cFileBytes);
}
BENCHMARK(BM_Sha1sumThenTarCzf)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
