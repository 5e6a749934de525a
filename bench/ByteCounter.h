// What the stream benchmarks share: a sink that only counts the bytes it
// receives, and the bytes-processed figure of a run over a fixed input. Each
// benchmark owns its sinks; one thread at a time.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

#include "foundation/streams/DataReceiver.h"

// Counts what it receives, as a sink that does nothing more would.
class ByteCounter final : public DataReceiver {
public:
    using DataReceiver::Receive;
    void Receive(ConstData data) override { bytes += data.Length(); }
    uint64_t bytes = 0;
};

// Reports inputSize bytes processed by every iteration of the run.
inline void ReportBytes(benchmark::State& state, size_t inputSize) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(inputSize));
}
