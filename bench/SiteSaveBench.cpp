// Saving a site of 50,000 content items (500 content files of 100 items,
// each with its notation file of 104-byte records) into "SiteData", beside
// the peer: writing the same number of bytes to a file with one write loop
// of 64 KiB writes, flushed to the disk as the save flushes its file. The
// save also reads every notation file, so the ratio says what the format's
// many small fields and the per-file reads cost over plain writing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "agent/hooks/SiteHooks.h"
#include "bench/ByteCounter.h"
#include "bench/ScratchStorage.h"
#include "evaluation/content/MessageFile.h"
#include "sites/Notation.h"
#include "evaluation/notations/NotationFile.h"
#include "runtime/files/FileItem.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"
#include "sites/SiteMapHolder.h"

namespace {

constexpr uint32_t cFiles = 500;
constexpr uint32_t cItemsPerFile = 100;
constexpr size_t cChunk = 65536;

// The site and its files, made once for every benchmark of the program.
struct BenchSite {
    BenchSite() : storage("ziv-sitesave-") {
        if (!storage.Ok()) return;
        InstallSiteHooks();
        site = new Site("Bench", URL(ConstData("http://relay.example:52311/cgi-bin/bench")), SiteType(), "");
        std::vector<byte> records(static_cast<size_t>(cItemsPerFile) * cNotationBufferSize);
        for (uint32_t i = 0; i < cItemsPerFile; ++i) {
            PersistentMessageLocationData data;
            data.flags = Notation::cLeaf;
            data.rangeStart = i * 100;
            data.rangeEnd = i * 100 + 50;
            Notation notation(1000000ULL + i, data);
            NotationBuffer buffer;
            notation.Pack(buffer);
            std::copy(buffer.begin(), buffer.end(), records.begin() + static_cast<size_t>(i) * cNotationBufferSize);
        }
        for (uint32_t f = 0; f < cFiles; ++f) {
            const std::string name = "content" + std::to_string(f) + ".zkm";
            const FileLocation location = StoragePath::LocalSiteFile(site->SiteDirectory(), name.c_str());
            WriteFile(location.FullPathName(), std::string(512, 'c'));
            FileItem item;
            item.TryToGet(location);
            auto* file = new MessageFile(site, location, static_cast<uint32_t>(item.Length()), item.ModificationTime());
            NotationFile& notations = file->GetNotationFile();
            WriteFile(file->GetNotationFileLocation().FullPathName(),
                      std::string(reinterpret_cast<const char*>(records.data()), records.size()));
            notations.SetRecordCount(cItemsPerFile);
        }
        site->Save();
        FileItem data;
        data.TryToGet(StoragePath::GetSiteDataFileLocation("Bench"));
        bytes = static_cast<size_t>(data.Length());
    }
    ~BenchSite() {
        Site::ReleaseAll();
        SiteMapHolder::ReleaseAll();
    }
    static void WriteFile(const char* path, const std::string& bytes) {
        const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
        close(fd);
    }

    ScratchStorage storage;
    Site* site = nullptr;
    size_t bytes = 0;
};

BenchSite& TheSite() {
    static BenchSite site;
    return site;
}

void SaveSite(benchmark::State& state) {
    BenchSite& bench = TheSite();
    if (!bench.site) {
        state.SkipWithError("no scratch storage");
        return;
    }
    for (auto _ : state) bench.site->Save();
    ReportBytes(state, bench.bytes);
    state.counters["file_bytes"] = static_cast<double>(bench.bytes);
}
BENCHMARK(SaveSite)->Unit(benchmark::kMillisecond);

// The peer: the same number of bytes, one write loop, flushed and closed.
void SequentialWriteLoop(benchmark::State& state) {
    BenchSite& bench = TheSite();
    if (!bench.site) {
        state.SkipWithError("no scratch storage");
        return;
    }
    const std::string path = bench.storage.Directory() + "/peer";
    std::vector<char> chunk(cChunk, 'p');
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (size_t done = 0; done < bench.bytes;) {
            const size_t n = std::min(cChunk, bench.bytes - done);
            if (write(fd, chunk.data(), n) != static_cast<ssize_t>(n)) std::abort();
            done += n;
        }
        if (fsync(fd) != 0) std::abort();
        close(fd);
    }
    ReportBytes(state, bench.bytes);
}
BENCHMARK(SequentialWriteLoop)->Unit(benchmark::kMillisecond);

}  // namespace
