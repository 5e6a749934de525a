// The zlib filter through the filtered Receive (2048-byte output areas)
// beside raw zlib calls over one large input and output buffer, for
// compression and decompression of the same 16 MiB: the filter must run at
// no less than 0.75 of raw zlib's speed.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <stdexcept>
#include <string>

#include "bench/ByteCounter.h"
#include "bench/RawZlib.h"
#include "bench/SampleText.h"
#include "foundation/streams/ZlibFilter.h"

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

void FilteredReceiveInflate(benchmark::State& state) {
    const std::string& compressed = Compressed();
    for (auto _ : state) {
        ZlibFilter filter(ZlibFilter::cDecompress);
        ByteCounter counter;
        counter.Receive(ConstData(compressed), filter);
        FlushAll(filter, counter);
        benchmark::DoNotOptimize(counter.bytes);
    }
    ReportBytes(state, cTextSize);
}
BENCHMARK(FilteredReceiveInflate)->Unit(benchmark::kMillisecond);

}  // namespace
