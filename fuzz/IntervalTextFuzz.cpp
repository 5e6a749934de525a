// The interval text reader and writer against each other: every interval the
// writer writes reads back to itself, and a text the reader takes, written
// again, reads back to the same interval.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/bytes/ConstData.h"
#include "foundation/containers/FiniteStack.h"
#include "foundation/languages/IntervalText.h"
#include "foundation/languages/Parser.h"

namespace {

void ExpectReadsBack(TimeInterval interval) {
    const auto text = IntervalToText(interval);
    if (TextToInterval(text).Microseconds() != interval.Microseconds()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) return 0;
    // The first eight bytes as an interval, for the writer's round trip.
    int64_t microseconds = 0;
    std::memcpy(&microseconds, data, size < sizeof microseconds ? size : sizeof microseconds);
    ExpectReadsBack(TimeInterval(microseconds));
    // The whole input as a text, for the reader's.
    try {
        ExpectReadsBack(TextToInterval(ConstData(data, static_cast<uint32_t>(size))));
    } catch (const ParsingFailure&) {
        // Text outside the language: nothing to write back.
    } catch (const StackFull&) {
        // Too many numbers waiting: refused as documented.
    }
    return 0;
}
