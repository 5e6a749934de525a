// Writing and reading the compressed container "##SC001" beside raw zlib
// deflate and inflate at the same (default) level over the same 16 MiB: the
// container must run at no less than 0.8 of raw zlib's speed both ways (its
// writer also computes the checksum in the same pass).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <stdexcept>
#include <string>

#include "bench/ByteCounter.h"
#include "formats/container/CompressedFileReader.h"
#include "formats/container/CompressedFileWriter.h"
#include "foundation/streams/StringReceiver.h"

namespace {

constexpr size_t cTextSize = 16u << 20;
constexpr size_t cChunk = 65536;

// Text that compresses about as well as the agent's reports do.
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
    std::string out(cTextSize, '\0');
    for (auto _ : state) {
        z_stream stream{};
        inflateInit(&stream);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
        stream.avail_in = static_cast<uInt>(compressed.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        if (inflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("inflate");
        benchmark::DoNotOptimize(stream.total_out);
        inflateEnd(&stream);
    }
    ReportBytes(state, cTextSize);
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
