// The zlib filter through the filtered Receive (2048-byte output areas)
// beside raw zlib calls over one large input and output buffer, for
// compression and decompression of the same 16 MiB: the filter must run at
// no less than 0.75 of raw zlib's speed. Inflating, where the build has
// ISA-L the filter takes its streaming decoder and must reach twice raw
// zlib's speed; the filter on zlib alone and ISA-L's own one-call inflate
// are measured too.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <stdexcept>
#include <string>

#include "bench/ByteCounter.h"
#include "bench/RawZlib.h"
#include "bench/SampleText.h"
#include "foundation/streams/ZlibFilter.h"

#ifdef ZIV_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

namespace {

constexpr size_t cTextSize = 16u << 20;

const std::string& Text() {
    static const std::string text = CompressibleText(cTextSize);
    return text;
}

const std::string& Compressed() {
    static const std::string compressed = [] {
        uLongf length = compressBound(cTextSize);
        std::string out(length, '\0');
        if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(Text().data()),
                      cTextSize, Z_DEFAULT_COMPRESSION) != Z_OK) {
            throw std::runtime_error("compress2");
        }
        out.resize(length);
        return out;
    }();
    return compressed;
}

// Drains a filter after its input: Flush into the area until the stream ends.
void FlushAll(ZlibFilter& filter, ByteCounter& counter) {
    byte area[2048];
    do {
        Buffer out(Data(area, sizeof area));
        filter.Flush(out);
        counter.Receive(out.Used());
    } while (filter.LastResult() != Z_STREAM_END);
}

void RawDeflate(benchmark::State& state) { RawDeflateRuns(state, Text()); }
BENCHMARK(RawDeflate)->Unit(benchmark::kMillisecond);

void FilteredReceiveDeflate(benchmark::State& state) {
    const std::string& text = Text();
    for (auto _ : state) {
        ZlibFilter filter(ZlibFilter::cCompress);
        ByteCounter counter;
        counter.Receive(ConstData(text), filter);
        FlushAll(filter, counter);
        benchmark::DoNotOptimize(counter.bytes);
    }
    ReportBytes(state, cTextSize);
}
BENCHMARK(FilteredReceiveDeflate)->Unit(benchmark::kMillisecond);

void RawInflate(benchmark::State& state) { RawInflateRuns(state, Compressed(), cTextSize); }
BENCHMARK(RawInflate)->Unit(benchmark::kMillisecond);

void FilteredReceiveInflateRuns(benchmark::State& state, ZlibFilter::Inflater inflater) {
    const std::string& compressed = Compressed();
    for (auto _ : state) {
        ZlibFilter filter(ZlibFilter::cDecompress, inflater);
        ByteCounter counter;
        counter.Receive(ConstData(compressed), filter);
        FlushAll(filter, counter);
        benchmark::DoNotOptimize(counter.bytes);
    }
    ReportBytes(state, cTextSize);
}

void FilteredReceiveInflate(benchmark::State& state) { FilteredReceiveInflateRuns(state, ZlibFilter::cFastestInflater); }
BENCHMARK(FilteredReceiveInflate)->Unit(benchmark::kMillisecond);

void FilteredReceiveInflateZlibOnly(benchmark::State& state) {
    FilteredReceiveInflateRuns(state, ZlibFilter::cZlibInflater);
}
BENCHMARK(FilteredReceiveInflateZlibOnly)->Unit(benchmark::kMillisecond);

#ifdef ZIV_HAVE_ISAL
// ISA-L in one call over the whole stream and an output buffer for all.
void RawIsalInflate(benchmark::State& state) {
    const std::string& compressed = Compressed();
    std::string out(cTextSize, '\0');
    inflate_state isal;
    for (auto _ : state) {
        isal_inflate_init(&isal);
        isal.crc_flag = ISAL_ZLIB;
        isal.next_in = reinterpret_cast<uint8_t*>(const_cast<char*>(compressed.data()));
        isal.avail_in = static_cast<uint32_t>(compressed.size());
        isal.next_out = reinterpret_cast<uint8_t*>(out.data());
        isal.avail_out = static_cast<uint32_t>(out.size());
        if (isal_inflate(&isal) != ISAL_DECOMP_OK || isal.block_state != ISAL_BLOCK_FINISH) {
            state.SkipWithError("isal_inflate");
        }
        benchmark::DoNotOptimize(isal.total_out);
    }
    ReportBytes(state, cTextSize);
}
BENCHMARK(RawIsalInflate)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
