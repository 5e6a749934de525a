// UTF-8 to UTF-32 through the stream transcoder beside glibc's iconv over
// the same 16 MiB of text, for mostly ASCII text and for text of many
// scripts: the transcoder must run at no less than half iconv's speed. The
// peer is iconv opened for "WCHAR_T", which glibc converts in one step (for
// "UTF-32LE" it goes through its internal form, two steps and several times
// slower); the set-up checks that its output is byte for byte the
// transcoder's and UTF-32LE's. Both convert in 4096-byte output areas (the
// transcoder's own, iconv's a buffer of the same size) and hand each filled
// area to a counting sink.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/ByteCounter.h"
#include "foundation/text/StreamTranscoder.h"

namespace {

constexpr size_t cTextSize = 16u << 20;

std::string AppendUtf8(std::string text, uint32_t c) {
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | c >> 6);
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | c >> 12);
        text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | c >> 18);
        text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    return text;
}

// asciiPercent of the code points ASCII, the rest spread over Latin,
// Cyrillic, CJK and emoji.
std::string MakeText(unsigned asciiPercent) {
    std::mt19937 random(4);
    std::string text;
    text.reserve(cTextSize + 8);
    while (text.size() < cTextSize) {
        uint32_t c = 'a' + random() % 26;
        if (random() % 100 >= asciiPercent) {
            static const uint32_t bases[] = {0xC0, 0x410, 0x4E00, 0x1F600};
            c = bases[random() % 4] + random() % 64;
        }
        text = AppendUtf8(std::move(text), c);
    }
    while (text.size() > cTextSize || (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80 ||
           static_cast<unsigned char>(text.back()) >= 0xC0) {
        text.pop_back();  // end on a whole code
    }
    return text;
}

const std::string& Text(int64_t asciiPercent) {
    static const std::string mostlyAscii = MakeText(95);
    static const std::string manyScripts = MakeText(20);
    return asciiPercent >= 50 ? mostlyAscii : manyScripts;
}

class Counter final : public UTextReceiver<UTF32> {
public:
    void Receive(ConstArrayOf<uint32_t> text) override { units += text.Length(); }
    uint64_t units = 0;
};

class Collector final : public UTextReceiver<UTF32> {
public:
    void Receive(ConstArrayOf<uint32_t> text) override { units.insert(units.end(), text.begin, text.end); }
    std::vector<uint32_t> units;
};

iconv_t OpenIconv(const char* to) {
    iconv_t converter = iconv_open(to, "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
    return converter;
}

// The whole text converted by iconv into one area.
std::string IconvWhole(const char* to, const std::string& text) {
    iconv_t converter = OpenIconv(to);
    std::string output(4 * text.size(), '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* out = output.data();
    size_t outLeft = output.size();
    if (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) throw std::runtime_error("iconv");
    iconv_close(converter);
    output.resize(output.size() - outLeft);
    return output;
}

// Whether the peer's output is the transcoder's, byte for byte.
bool PeerAgrees(const std::string& text) {
    Collector collector;
    const auto* begin = reinterpret_cast<const uint8_t*>(text.data());
    StreamTranscoder<UTF32, UTF8> transcoder(collector);
    transcoder.Start(UTF8{});
    transcoder.Receive(ConstArrayOf<uint8_t>{begin, begin + text.size()});
    transcoder.ReceiveEnd();
    const std::string wide = IconvWhole("WCHAR_T", text);
    return wide == IconvWhole("UTF-32LE", text) && wide.size() == 4 * collector.units.size() &&
           std::memcmp(wide.data(), collector.units.data(), wide.size()) == 0;
}

void IconvWcharT(benchmark::State& state) {
    const std::string& text = Text(state.range(0));
    if (!PeerAgrees(text)) {
        state.SkipWithError("iconv's WCHAR_T output is not the transcoder's");
        return;
    }
    iconv_t converter = OpenIconv("WCHAR_T");
    char area[4096];
    for (auto _ : state) {
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        uint64_t units = 0;
        while (inLeft > 0) {
            char* out = area;
            size_t outLeft = sizeof area;
            if (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) && errno != E2BIG) {
                throw std::runtime_error("iconv");
            }
            units += (sizeof area - outLeft) / 4;
            benchmark::DoNotOptimize(area);
        }
        benchmark::DoNotOptimize(units);
    }
    iconv_close(converter);
    ReportBytes(state, text.size());
}
BENCHMARK(IconvWcharT)->Arg(95)->Arg(20)->Unit(benchmark::kMillisecond);

void StreamTranscoderUtf8ToUtf32(benchmark::State& state) {
    const std::string& text = Text(state.range(0));
    const auto* begin = reinterpret_cast<const uint8_t*>(text.data());
    for (auto _ : state) {
        Counter counter;
        StreamTranscoder<UTF32, UTF8> transcoder(counter);
        transcoder.Start(UTF8{});
        transcoder.Receive(ConstArrayOf<uint8_t>{begin, begin + text.size()});
        transcoder.ReceiveEnd();
        benchmark::DoNotOptimize(counter.units);
    }
    ReportBytes(state, text.size());
}
BENCHMARK(StreamTranscoderUtf8ToUtf32)->Arg(95)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace
