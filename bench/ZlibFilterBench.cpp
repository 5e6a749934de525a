// The zlib filter through the filtered Receive (2048-byte output areas)
// beside raw zlib calls over one large input and output buffer, for
// compression and decompression of the same 16 MiB: the filter must run at
// no less than 0.75 of raw zlib's speed.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <stdexcept>
#include <string>

#include "bench/ByteCounter.h"
#include "foundation/streams/ZlibFilter.h"

namespace {

constexpr size_t cTextSize = 16u << 20;

// Text that compresses about as well as the agent's content does.
const std::string& Text() {
    static const std::string text = [] {
        std::mt19937 random(3);
        static const char* const words[] = {"relevance ", "site ", "masthead ", "action ", "download ",
                                            "\r\n", "x-ziv-", "ActionSite ", "0", "1"};
        std::string t;
        t.reserve(cTextSize + 16);
        while (t.size() < cTextSize) {
            if (random() % 8 == 0) {
                t += static_cast<char>('a' + random() % 26);
            } else {
                t += words[random() % 10];
            }
        }
        t.resize(cTextSize);
        return t;
    }();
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

void RawDeflate(benchmark::State& state) {
    const std::string& text = Text();
    std::string out(compressBound(cTextSize), '\0');
    for (auto _ : state) {
        z_stream stream{};
        deflateInit(&stream, Z_DEFAULT_COMPRESSION);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        stream.avail_in = static_cast<uInt>(text.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, Z_FINISH);
        benchmark::DoNotOptimize(stream.total_out);
        deflateEnd(&stream);
    }
    ReportBytes(state, cTextSize);
}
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

void RawInflate(benchmark::State& state) {
    const std::string& compressed = Compressed();
    std::string out(cTextSize, '\0');
    for (auto _ : state) {
        z_stream stream{};
        inflateInit(&stream);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
        stream.avail_in = static_cast<uInt>(compressed.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        inflate(&stream, Z_FINISH);
        benchmark::DoNotOptimize(stream.total_out);
        inflateEnd(&stream);
    }
    ReportBytes(state, cTextSize);
}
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
