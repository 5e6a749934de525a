// CRC-32/BZIP2 through ChecksumReceiver beside zlib's crc32() (braided) over
// the same 16 MiB buffer: the receiver must run at no less than zlib's speed.
// (The two compute different CRCs of one width; the work per byte is alike.)
// The table path the receiver falls back to without carry-less
// multiplication is measured too, and so are the 128-bit folding it takes
// without VPCLMULQDQ and AVX-512 and, where ISA-L is installed, the native
// peer of the same polynomial: ISA-L's crc32_ieee, which the receiver must
// reach to 0.9 where the processor has the wide instructions.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <string>

#include "bench/ByteCounter.h"
#include "foundation/streams/ChecksumReceiver.h"

#ifdef ZIV_HAVE_ISAL
#include <isa-l/crc.h>
#endif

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

void ChecksumNarrowFolding(benchmark::State& state) {
    const std::string& buffer = Buffer16MiB();
    for (auto _ : state) {
        uint32_t crc = ChecksumReceiver::AdvanceByFolding(ChecksumReceiver::cInitialRegister, ConstData(buffer));
        benchmark::DoNotOptimize(crc);
    }
    ReportBytes(state, buffer.size());
}
BENCHMARK(ChecksumNarrowFolding);

#ifdef ZIV_HAVE_ISAL
// ISA-L's crc32_ieee takes the complemented value in and gives it out.
void IsalCrc32Ieee(benchmark::State& state) {
    const std::string& buffer = Buffer16MiB();
    ChecksumReceiver receiver;
    StartReceiveAndEnd(receiver, ConstData(buffer));
    const uint32_t ours = receiver.Checksum();
    for (auto _ : state) {
        uint32_t crc = crc32_ieee(0, reinterpret_cast<const unsigned char*>(buffer.data()), buffer.size());
        benchmark::DoNotOptimize(crc);
        if (crc != ours) state.SkipWithError("ISA-L's CRC differs from the receiver's");
    }
    ReportBytes(state, buffer.size());
}
BENCHMARK(IsalCrc32Ieee);
#endif

}  // namespace
