#include "foundation/errors/TraceThrow.h"

#include <atomic>

namespace {

constexpr int32_t cRingSize = 10;

struct ThrowTrace {
    std::atomic<int32_t> index{-1};
    std::atomic<int32_t> ids[cRingSize] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

constinit ThrowTrace trace;

}  // namespace

void TraceThrow(int32_t id) {
    int32_t index = trace.index.load(std::memory_order_relaxed);
    int32_t next;
    do {
        next = index + 1 >= cRingSize ? 0 : index + 1;
    } while (!trace.index.compare_exchange_weak(index, next, std::memory_order_relaxed));
    trace.ids[next].store(id, std::memory_order_relaxed);
}

void GetLastThrows(int32_t* out, int32_t count) {
    if (count < 1) return;
    int32_t index = trace.index.load(std::memory_order_relaxed);
    if (index < 0) {
        for (int32_t i = 0; i < count; ++i) out[i] = 0;
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        out[i] = trace.ids[index].load(std::memory_order_relaxed);
        index = index == 0 ? cRingSize - 1 : index - 1;
    }
}

int32_t GetLastThrowsSize() { return cRingSize; }
