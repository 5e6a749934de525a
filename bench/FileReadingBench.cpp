// Reading a file through the file layer: the chunk loop, the line loop, and
// ReadFile into a line maker, over a 4 MiB file of 80-byte lines kept in the
// page cache.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/ByteCounter.h"
#include "foundation/streams/LineReceiver.h"
#include "runtime/files/FileLineLoop.h"
#include "runtime/files/FileReadingLoop.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/files/ReadFile.h"

namespace {

// Compares three ways of reading one scratch file, from raw chunks through a line loop to a
// receiver that is handed the line breaks. The file is written on first use and shared by all
// three. Each one folds what it read into a count, which keeps the reading from being optimized
// away.
constexpr size_t cFileSize = 4 << 20;

// A scratch file made once for all benchmarks and removed at exit.
const std::string& ScratchFile() {
    static const std::string path = [] {
        char name[] = "/tmp/ziv-bench-XXXXXX";
        int fd = mkstemp(name);
        std::string line(79, 'x');
        line += '\n';
        // Whole lines are added until cFileSize is reached: 4194304 / 80 is 52428.8, so 52429
        // lines are written, 4194320 bytes.
        std::string bytes;
        while (bytes.size() < cFileSize) bytes += line;
        if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
        close(fd);
        std::string made = name;
        std::atexit([] { unlink(ScratchFile().c_str()); });
        return made;
    }();
    return path;
}

class CountingLines : public LineReceiver {
public:
    void ReceiveLineBreak(Range<uint32_t>) override { ++lines; }
    size_t lines = 0;
};

void ChunkLoop(benchmark::State& state) {
    FileReadingPath path(ScratchFile().c_str());
    // The benchmark's argument is the buffer size, which is the room the loop has for a chunk.
    std::vector<byte> buffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        uint64_t total = 0;
        for (FileReadingLoop loop(Data(buffer.data(), static_cast<uint32_t>(buffer.size())), path, 0); loop.Unfinished();
             ++loop) {
            total += loop.Chunk().Length();
        }
        benchmark::DoNotOptimize(total);
    }
    ReportBytes(state, cFileSize);
}
BENCHMARK(ChunkLoop)->Arg(2048)->Arg(65568);

void LineLoop(benchmark::State& state) {
    FileReadingPath path(ScratchFile().c_str());
    std::vector<byte> buffer(2048);
    for (auto _ : state) {
        size_t lines = 0;
        for (FileLineLoop loop(Data(buffer.data(), 2048u), path, 0); loop.Unfinished(); ++loop) ++lines;
        benchmark::DoNotOptimize(lines);
    }
    ReportBytes(state, cFileSize);
}
BENCHMARK(LineLoop);

// The receiver is new in every iteration, so its count starts at zero. The file is named afresh
// each time too, where the two loops above reuse one FileReadingPath.
void ReadFileIntoLines(benchmark::State& state) {
    for (auto _ : state) {
        CountingLines lines;
        ReadFile(FileLocation(ScratchFile().c_str()), lines, 0);
        benchmark::DoNotOptimize(lines.lines);
    }
    ReportBytes(state, cFileSize);
}
BENCHMARK(ReadFileIntoLines);

}  // namespace
