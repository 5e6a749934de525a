// CRC-32/BZIP2 through ChecksumReceiver beside zlib's crc32() (braided) over
// the same 16 MiB buffer: the receiver must run at no less than zlib's speed.
// (The two compute different CRCs of one width; the work per byte is alike.)
// The table path the receiver falls back to without carry-less
// multiplication is measured too.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <string>

#include "bench/ByteCounter.h"
#include "foundation/streams/ChecksumReceiver.h"

namespace {

constexpr size_t cBufferSize = 16u << 20;

const std::string& Buffer16MiB() {
    static const std::string buffer = [] {
        std::mt19937 random(1);
        std::string bytes(cBufferSize, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        return bytes;
    }();
    return buffer;
}

void ZlibCrc32(benchmark::State& state) {
    const std::string& buffer = Buffer16MiB();
    for (auto _ : state) {
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(buffer.size()));
        benchmark::DoNotOptimize(crc);
    }
    ReportBytes(state, buffer.size());
}
BENCHMARK(ZlibCrc32);

void ChecksumReceiverBzip2(benchmark::State& state) {
    const std::string& buffer = Buffer16MiB();
    ChecksumReceiver receiver;
    for (auto _ : state) {
        receiver.Start();
        receiver.Receive(ConstData(buffer));
        uint32_t crc = receiver.Checksum();
        benchmark::DoNotOptimize(crc);
    }
    ReportBytes(state, buffer.size());
}
BENCHMARK(ChecksumReceiverBzip2);

void ChecksumSlicingFallback(benchmark::State& state) {
    const std::string& buffer = Buffer16MiB();
    for (auto _ : state) {
        uint32_t crc = ChecksumReceiver::AdvanceBySlicing(ChecksumReceiver::cInitialRegister, ConstData(buffer));
        benchmark::DoNotOptimize(crc);
    }
    ReportBytes(state, buffer.size());
}
BENCHMARK(ChecksumSlicingFallback);

}  // namespace
