// Extracting an archive of 1,000 files (200 MB in ten folders; two thirds
// of the content text that compresses as the agent's files do, a third
// random bytes) with ArchiveReader, beside `tar -xzf` of a tar.gz of the
// same files. Both write a fresh copy of the tree into an emptied folder on
// the same file system each run. Goal: the reader at 0.7 of tar's speed or
// better. The reader puts each file in place through a temporary file and
// flushes the file system once at the end, which tar does not; tar inflates
// in a gzip child beside its writing, the reader on its one thread.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "bench/ByteCounter.h"
#include "bench/CommandOutput.h"
#include "bench/SampleText.h"
#include "foundation/time/Instant.h"
#include "reporting/uploads/ArchiveReader.h"
#include "reporting/uploads/ArchiveWriter.h"
#include "runtime/files/FileType.h"
#include "runtime/files/FileWritingPath.h"

namespace {

constexpr size_t cFolders = 10;
constexpr size_t cFilesPerFolder = 100;
constexpr size_t cTotalBytes = 200000000;
constexpr size_t cFileBytes = cTotalBytes / (cFolders * cFilesPerFolder);

std::string RandomBytes(size_t size, std::mt19937& random) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// The source tree, its archive and its tar.gz, made once for both benchmarks.
class Fixture {
public:
    Fixture() {
        std::string pattern = "/tmp/ArchiveExtractBench.XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        m_root = pattern;
        const std::filesystem::path source = m_root / "source";
        std::filesystem::create_directories(source);
        const std::string text = CompressibleText(cTotalBytes);
        std::mt19937 random(5);

        const std::string archive = (m_root / "Archive.dat").string();
        FileWritingPath file(FileLocation(archive.c_str()), FileWritingPath::OpenNewFile{},
                             AdviceFileTypes::Miscellany());
        ArchiveWriter writer(file);
        const Instant modified(int64_t{1797343176} * 1000000);
        size_t offset = 0;
        for (size_t folder = 0; folder < cFolders; ++folder) {
            const std::string folderName = "folder" + std::to_string(folder);
            std::filesystem::create_directory(source / folderName);
            writer.AddFile(FileLocation((source / folderName).c_str()), ConstData(folderName + "/"), modified);
            for (size_t i = 0; i < cFilesPerFolder; ++i) {
                const std::string name = folderName + "/file" + std::to_string(i) + ".dat";
                const std::string content = (i % 3 == 2) ? RandomBytes(cFileBytes, random)
                                                         : text.substr(offset, cFileBytes);
                offset += cFileBytes;
                std::ofstream(source / name, std::ios::binary) << content;
                writer.AddFile(FileLocation((source / name).c_str()), ConstData(name), modified);
            }
        }
        writer.End();
        CommandOutput("tar -czf '" + (m_root / "files.tar.gz").string() + "' -C '" + source.string() + "' .");
        m_destination = m_root / "dest";
    }
    ~Fixture() { std::filesystem::remove_all(m_root); }

    std::filesystem::path Archive() const { return m_root / "Archive.dat"; }
    std::filesystem::path TarGz() const { return m_root / "files.tar.gz"; }
    const std::filesystem::path& Destination() const { return m_destination; }
    void EmptyDestination() const {
        std::filesystem::remove_all(m_destination);
        std::filesystem::create_directory(m_destination);
    }

private:
    std::filesystem::path m_root;
    std::filesystem::path m_destination;
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void BM_ArchiveReaderExtract(benchmark::State& state) {
    const Fixture& fixture = TheFixture();
    const FileLocation archive(fixture.Archive().c_str());
    const FileLocation destination(fixture.Destination().c_str());
    for (auto _ : state) {
        state.PauseTiming();
        fixture.EmptyDestination();
        state.ResumeTiming();
        ArchiveReader(archive, destination, 0);
    }
    ReportBytes(state, cTotalBytes);
}
BENCHMARK(BM_ArchiveReaderExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_TarXzf(benchmark::State& state) {
    const Fixture& fixture = TheFixture();
    const std::string command =
        "tar -xzf '" + fixture.TarGz().string() + "' -C '" + fixture.Destination().string() + "'";
    for (auto _ : state) {
        state.PauseTiming();
        fixture.EmptyDestination();
        state.ResumeTiming();
        CommandOutput(command);
    }
    ReportBytes(state, cTotalBytes);
}
BENCHMARK(BM_TarXzf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
