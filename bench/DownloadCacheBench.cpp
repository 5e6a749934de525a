// Serving a 20 MB file from the download cache into a job directory as the
// main thread does it (the SHA-1 of the cached file checked against its
// name, then the copy and the use time), beside the shell's way of the same
// work on the same file: sha1sum, then cp. The file stays in the page cache,
// so both measure the digest and the copy, not the disk. Goal: the cache at
// 0.7 of the peer's speed or better.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "actions/downloads/DownloadCache.h"
#include "bench/ByteCounter.h"
#include "bench/CommandOutput.h"
#include "bench/ScratchStorage.h"
#include "crypto/openssl/OpenSSLSetup.h"

namespace {

constexpr size_t cFileBytes = 20000000;

// A scratch storage with a cache holding one random 20 MB file, made once
// for both benchmarks.
class CachedFile {
public:
    CachedFile() : m_storage("ziv-cache-bench-") {
        InitializeOpenSSL(false);
        const std::string root = m_storage.Directory() + "/__Cache";
        m_cache.SetCacheLoc(FileLocation(root.c_str()));
        const std::string source = m_storage.Directory() + "/source.bin";
        CommandOutput("head -c " + std::to_string(cFileBytes) + " /dev/urandom > '" + source + "'");
        m_digest = CommandOutput("sha1sum '" + source + "'").substr(0, 40);
        m_cache.AddOrTouchFile(FileLocation(source.c_str()), false, m_digest.c_str(), "sha1");
        m_cached = root + "/Downloads/" + m_digest;
        m_target = m_storage.Directory() + "/1";
    }

    DownloadCache& Cache() { return m_cache; }
    const std::string& Digest() const { return m_digest; }
    const std::string& Cached() const { return m_cached; }
    const std::string& Target() const { return m_target; }

private:
    ScratchStorage m_storage;
    DownloadCache m_cache;
    std::string m_digest;
    std::string m_cached;
    std::string m_target;
};

CachedFile& TheFile() {
    static CachedFile file;
    return file;
}

void BM_CacheServeFile(benchmark::State& state) {
    CachedFile& file = TheFile();
    const FileLocation target(file.Target().c_str());
    for (auto _ : state) {
        FileLocation cached;
        if (!file.Cache().FindVerifiedFile("sha1", file.Digest().c_str(), cached))
            throw std::runtime_error("the cached file was not served");
        file.Cache().CopyOut(cached, target);
    }
    ReportBytes(state, cFileBytes);
}
BENCHMARK(BM_CacheServeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sha1sumThenCp(benchmark::State& state) {
    CachedFile& file = TheFile();
    const std::string command = "sha1sum '" + file.Cached() + "' && cp '" + file.Cached() + "' '" + file.Target() + "'";
    for (auto _ : state) {
        if (CommandOutput(command).substr(0, 40) != file.Digest()) throw std::runtime_error("sha1sum differs");
    }
    ReportBytes(state, cFileBytes);
}
BENCHMARK(BM_Sha1sumThenCp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
