// The peer of the zlib benchmarks: raw zlib deflate and inflate at the
// default level, each over one input and one output buffer large enough for
// the whole result, as fast as zlib itself goes. Every benchmark owns its
// buffers; one thread at a time.
#pragma once

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <stdexcept>
#include <string>

#include "bench/ByteCounter.h"

// Deflates text once an iteration; reports text's size as the bytes processed.
inline void RawDeflateRuns(benchmark::State& state, const std::string& text) {
    std::string out(compressBound(text.size()), '\0');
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
    ReportBytes(state, text.size());
}

// Inflates the zlib stream compressed, textSize bytes when inflated, once an
// iteration; throws std::runtime_error when the stream does not end there.
// Reports textSize as the bytes processed.
inline void RawInflateRuns(benchmark::State& state, const std::string& compressed, size_t textSize) {
    std::string out(textSize, '\0');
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
    ReportBytes(state, textSize);
}
