// Writing and reading the compressed container "##SC001" beside raw zlib
// deflate and inflate at the same (default) level over the same 16 MiB: the
// container must run at no less than 0.8 of raw zlib's speed both ways (its
// writer also computes the checksum in the same pass). Where the build has
// ISA-L the reader inflates through it and must reach twice raw zlib's
// speed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "bench/ByteCounter.h"
#include "bench/RawZlib.h"
#include "bench/SampleText.h"
#include "formats/container/CompressedFileReader.h"
#include "formats/container/CompressedFileWriter.h"
#include "foundation/streams/StringReceiver.h"

namespace {

constexpr size_t cTextSize = 16u << 20;
constexpr size_t cChunk = 65536;

const std::string& Text() {
    static const std::string text = CompressibleText(cTextSize);
    return text;
}

const std::string& Container() {
    static const std::string container = [] {
        std::string out;
        StringReceiver receiver(out);
        CompressedFileWriter writer;
        StartReceiveAndEnd(writer(receiver), ConstData(Text()));
        return out;
    }();
    return container;
}

class StringReader : public DataReader {
public:
    explicit StringReader(const std::string& bytes) : m_bytes(bytes) {}
    bool Finished() const override { return m_at == m_bytes.size(); }
    using DataReader::operator>>;
    void operator>>(Buffer& buffer) override {
        size_t n = m_bytes.size() - m_at;
        if (n > buffer.UnusedLength()) n = buffer.UnusedLength();
        buffer << ConstData(m_bytes.data() + m_at, static_cast<uint32_t>(n));
        m_at += n;
    }

private:
    const std::string& m_bytes;
    size_t m_at = 0;
};

void RawDeflate(benchmark::State& state) { RawDeflateRuns(state, Text()); }
BENCHMARK(RawDeflate)->Unit(benchmark::kMillisecond);

void ContainerWrite(benchmark::State& state) {
    const std::string& text = Text();
    for (auto _ : state) {
        ByteCounter counter;
        CompressedFileWriter writer;
        DataReceiver& in = writer(counter);
        in.Start();
        for (size_t at = 0; at < text.size(); at += cChunk) {
            in.Receive(ConstData(text.data() + at, static_cast<uint32_t>(std::min(cChunk, text.size() - at))));
        }
        in.ReceiveEnd();
        benchmark::DoNotOptimize(counter.bytes);
    }
    ReportBytes(state, cTextSize);
}
BENCHMARK(ContainerWrite)->Unit(benchmark::kMillisecond);

void RawInflate(benchmark::State& state) {
    const std::string compressed = Container().substr(12);
    RawInflateRuns(state, compressed, cTextSize);
}
BENCHMARK(RawInflate)->Unit(benchmark::kMillisecond);

void ContainerRead(benchmark::State& state) {
    const std::string& container = Container();
    std::string out(cChunk, '\0');
    for (auto _ : state) {
        StringReader source(container);
        CompressedFileReader reader(source, cTextSize);
        uint64_t total = 0;
        while (reader.Unfinished()) {
            Buffer area(Data(reinterpret_cast<byte*>(out.data()), static_cast<uint32_t>(cChunk)));
            reader >> area;
            total += area.UsedLength();
        }
        if (total != cTextSize) throw std::runtime_error("short read");
        benchmark::DoNotOptimize(total);
    }
    ReportBytes(state, cTextSize);
}
BENCHMARK(ContainerRead)->Unit(benchmark::kMillisecond);

}  // namespace
