// Base64 and hexadecimal encoding of 16 MiB through the filters, each beside
// its peers over the same bytes: OpenSSL's EVP_EncodeBlock, a plain table
// encoder and a 4096-entry pair table (two characters per 12 bits) for
// Base64; a plain table encoder and a 256-entry digit-pair table for
// hexadecimal. Every encoder writes the whole text into one area of the
// text's size, and the filters must run at no less than 0.9 times the pair
// tables' speed there; they are also measured through the filtered
// Receive's 2048-byte areas, as their users drive them. The peers' loops run
// to a constant length: a length read through the input string would be
// read again after every store, which no real encoder pays. The native
// floor of either encoding is the time of reading the input and writing the
// output: memcpy of the same sizes (the input into an area of the text's
// size, repeated to fill it), which the filters must reach to 0.5 (Base64)
// and 0.7 (hexadecimal) where the processor has AVX2.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>

#include "bench/ByteCounter.h"
#include "foundation/streams/Base64Encoder.h"
#include "foundation/streams/HexEncoder.h"

namespace {

constexpr size_t cInputSize = 16u << 20;
// Base64 text of the input: groups of four characters, the last one filled.
constexpr size_t cBase64Size = (cInputSize + 2) / 3 * 4;

const std::string& Input() {
    static const std::string input = [] {
        std::mt19937 random(2);
        std::string bytes(cInputSize, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        return bytes;
    }();
    return input;
}

// Reads the input and writes an output of the given size by memcpy: the
// input copied once and then as much of it again as the text's size needs.
void MemcpyOfTheSameSizes(benchmark::State& state, size_t outputSize) {
    const std::string& input = Input();
    std::string output(outputSize, '\0');
    for (auto _ : state) {
        for (size_t done = 0; done < outputSize;) {
            const size_t n = std::min(cInputSize, outputSize - done);
            std::memcpy(output.data() + done, input.data(), n);
            done += n;
        }
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    ReportBytes(state, cInputSize);
}

// ---- Base64 ---------------------------------------------------------------

void MemcpyBase64Sizes(benchmark::State& state) { MemcpyOfTheSameSizes(state, cBase64Size); }
BENCHMARK(MemcpyBase64Sizes);

void OpenSslEncodeBlock(benchmark::State& state) {
    const std::string& input = Input();
    std::string output(cBase64Size + 1, '\0');  // and EVP_EncodeBlock's NUL
    for (auto _ : state) {
        int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(output.data()),
                                reinterpret_cast<const unsigned char*>(input.data()), static_cast<int>(input.size()));
        benchmark::DoNotOptimize(n);
    }
    ReportBytes(state, cInputSize);
}
BENCHMARK(OpenSslEncodeBlock);

// The 64 digits of Base64, in the order of their values.
constexpr char cBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A table encoder's run: every iteration hands each group of three input
// bytes, as a 24-bit value, to store with the group's four output characters.
template <class Store>
void TableBase64Runs(benchmark::State& state, Store store) {
    const std::string& input = Input();
    std::string output(cBase64Size, '\0');
    for (auto _ : state) {
        const auto* in = reinterpret_cast<const unsigned char*>(input.data());
        char* out = output.data();
        for (size_t i = 0; i + 3 <= cInputSize; i += 3, out += 4) {
            store(out, uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2]);
        }
        benchmark::DoNotOptimize(output.data());
    }
    ReportBytes(state, cInputSize);
}

void PlainTableBase64(benchmark::State& state) {
    TableBase64Runs(state, [](char* out, uint32_t v) {
        out[0] = cBase64Digits[v >> 18];
        out[1] = cBase64Digits[(v >> 12) & 63];
        out[2] = cBase64Digits[(v >> 6) & 63];
        out[3] = cBase64Digits[v & 63];
    });
}
BENCHMARK(PlainTableBase64);

// The two characters of every 12 bits.
const std::array<uint16_t, 4096>& Base64Pairs() {
    static const std::array<uint16_t, 4096> pairs = [] {
        std::array<uint16_t, 4096> made{};
        for (size_t v = 0; v < 4096; ++v) {
            const char two[2] = {cBase64Digits[v >> 6], cBase64Digits[v & 63]};
            std::memcpy(&made[v], two, 2);
        }
        return made;
    }();
    return pairs;
}

void PairTableBase64(benchmark::State& state) {
    const std::array<uint16_t, 4096>& pairs = Base64Pairs();
    TableBase64Runs(state, [&pairs](char* out, uint32_t v) {
        std::memcpy(out, &pairs[v >> 12], 2);
        std::memcpy(out + 2, &pairs[v & 0xFFF], 2);
    });
}
BENCHMARK(PairTableBase64);

void Base64EncoderIntoOneArea(benchmark::State& state) {
    const std::string& input = Input();
    std::string output(cBase64Size, '\0');
    for (auto _ : state) {
        Base64Encoder encoder;
        ConstBuffer in{ConstData(input)};
        Buffer out(Data(output.data(), static_cast<uint32_t>(output.size())));
        encoder(in, out);
        encoder.Flush(out);
        benchmark::DoNotOptimize(out.UsedLength());
    }
    ReportBytes(state, cInputSize);
}
BENCHMARK(Base64EncoderIntoOneArea);

void Base64EncoderThroughFilteredReceive(benchmark::State& state) {
    const std::string& input = Input();
    for (auto _ : state) {
        Base64Encoder encoder;
        ByteCounter counter;
        counter.Receive(ConstData(input), encoder);
        benchmark::DoNotOptimize(counter.bytes);
    }
    ReportBytes(state, cInputSize);
}
BENCHMARK(Base64EncoderThroughFilteredReceive);

// ---- hexadecimal ----------------------------------------------------------

void MemcpyHexSizes(benchmark::State& state) { MemcpyOfTheSameSizes(state, 2 * cInputSize); }
BENCHMARK(MemcpyHexSizes);

void PlainTableHex(benchmark::State& state) {
    static const char digits[] = "0123456789abcdef";
    const std::string& input = Input();
    std::string output(2 * cInputSize, '\0');
    for (auto _ : state) {
        char* out = output.data();
        for (unsigned char c : input) {
            *out++ = digits[c >> 4];
            *out++ = digits[c & 15];
        }
        benchmark::DoNotOptimize(output.data());
    }
    ReportBytes(state, cInputSize);
}
BENCHMARK(PlainTableHex);

void PairTableHex(benchmark::State& state) {
    static const std::array<uint16_t, 256> pairs = [] {
        std::array<uint16_t, 256> made{};
        for (size_t b = 0; b < 256; ++b) {
            const char two[2] = {"0123456789abcdef"[b >> 4], "0123456789abcdef"[b & 15]};
            std::memcpy(&made[b], two, 2);
        }
        return made;
    }();
    const std::string& input = Input();
    std::string output(2 * cInputSize, '\0');
    for (auto _ : state) {
        const auto* in = reinterpret_cast<const unsigned char*>(input.data());
        char* out = output.data();
        for (size_t i = 0; i < cInputSize; ++i) std::memcpy(out + 2 * i, &pairs[in[i]], 2);
        benchmark::DoNotOptimize(output.data());
    }
    ReportBytes(state, cInputSize);
}
BENCHMARK(PairTableHex);

void HexEncoderIntoOneArea(benchmark::State& state) {
    const std::string& input = Input();
    std::string output(2 * cInputSize, '\0');
    for (auto _ : state) {
        HexEncoder encoder;
        ConstBuffer in{ConstData(input)};
        Buffer out(Data(output.data(), static_cast<uint32_t>(output.size())));
        encoder(in, out);
        benchmark::DoNotOptimize(out.UsedLength());
    }
    ReportBytes(state, cInputSize);
}
BENCHMARK(HexEncoderIntoOneArea);

void HexEncoderThroughFilteredReceive(benchmark::State& state) {
    const std::string& input = Input();
    for (auto _ : state) {
        HexEncoder encoder;
        ByteCounter counter;
        counter.Receive(ConstData(input), encoder);
        benchmark::DoNotOptimize(counter.bytes);
    }
    ReportBytes(state, cInputSize);
}
BENCHMARK(HexEncoderThroughFilteredReceive);

}  // namespace
