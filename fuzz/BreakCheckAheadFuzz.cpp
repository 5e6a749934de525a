// The line-break check made ahead on a second thread, on arbitrary bytes
// (the signed part of a message from a relay): taken as the signature
// splitter takes it, the checked part must end where the plain byte-by-byte
// check of its slices first fails, never between a CR and its LF, and hold
// only CR LF breaks. The splitter uses it for runs of megabytes only; here
// any run is checked, so short inputs reach its treatment of every break and
// of the run's two ends (its slice edges, 64 KB apart, are the thread
// test's).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "crypto/signed/BreakCheckAhead.h"
#include "foundation/streams/LineCutter.h"

namespace {

// Where the plain check first fails, at a slice's start as the check's
// slices fall; the end when it never does.
const byte* FirstFailingSlice(const byte* start, const byte* end) {
    const byte* p = start;
    while (p != end) {
        const byte* sliceEnd = static_cast<size_t>(end - p) > BreakCheckAhead::cSlice ? p + BreakCheckAhead::cSlice : end;
        if (sliceEnd != end && sliceEnd[-1] == '\r') ++sliceEnd;
        if (!LineCutter::AllBreaksCRLFPlain(start, p, sliceEnd, end)) break;
        p = sliceEnd;
    }
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const byte* const start = reinterpret_cast<const byte*>(data);
    const byte* const end = start + size;
    BreakCheckAhead ahead;
    // One processor, or no thread: the splitter then checks the run itself.
    if (!ahead.Start(start, end)) return 0;
    const byte* p = start;
    while (p != end) {
        const byte* const passed = ahead.WaitPast(p);
        if (passed == p) break;
        if (passed < p || passed > end) std::abort();
        if (passed != end && passed[-1] == '\r') std::abort();
        p = passed;
    }
    ahead.Finish();
    if (p != FirstFailingSlice(start, end)) std::abort();
    if (!LineCutter::AllBreaksCRLFPlain(start, start, p, end)) std::abort();
    return 0;
}
