// BreakCheckAhead: the check that every line break of a long run of lines is
// CR LF (LineCutter::AllBreaksCRLF), made on a second thread ahead of the
// run's digest. The digest may take only bytes the check has passed, and on
// one thread the check stands in the digest's way: it is the first to touch
// each slice of a run larger than the cache, and its loads then wait on
// memory while a plain hash of the same bytes streams through. Ahead on
// another thread it costs the digest nothing but a look at how far it got.
// The owner starts it on a run, takes the checked part as it grows
// (WaitPast) and ends it (Finish, or the destructor, which also ends a check
// the owner left early, say when its digest threw); the run stays in place
// and unchanged until then. One owner thread; the hand-over is atomic.
//
//   BreakCheckAhead ahead;
//   if (ahead.Start(start, end))
//       for (const byte* p = start; p != end;) {
//           const byte* passed = ahead.WaitPast(p);
//           if (passed == p) break;  // a break at p is not CR LF
//           Digest(p, passed);
//           p = passed;
//       }
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "foundation/bytes/ConstData.h"

class BreakCheckAhead {
public:
    BreakCheckAhead() = default;
    BreakCheckAhead(const BreakCheckAhead&) = delete;
    BreakCheckAhead& operator=(const BreakCheckAhead&) = delete;
    ~BreakCheckAhead() { Finish(); }

    // Starts checking [start, end), the whole run (the bytes around a part
    // decide whether a CR or LF at its edge pairs). False, with nothing
    // started, when no thread can be had or the calling thread may run on
    // one processor only: the owner then checks the run itself.
    bool Start(const byte* start, const byte* end);

    // Waits until the check has passed `from` or stopped there, and returns
    // the end of the part checked so far, never between a CR and its LF:
    // more than `from`, or `from` itself when the slice from there holds a
    // break other than CR LF (the check stops there) or `from` is the end.
    // Everything before the answer has only CR LF breaks.
    const byte* WaitPast(const byte* from);

    // Stops the check where it is and waits for its thread.
    void Finish();

    // How much the check passes at a time: large enough that the digest
    // looks rarely, small enough that it starts soon after the check does.
    static constexpr size_t cSlice = 65536;

private:
    void Check();

    const byte* m_start = nullptr;
    const byte* m_end = nullptr;
    // The end of the part checked good; moves only forward.
    std::atomic<const byte*> m_passed{nullptr};
    // Raised once m_passed moves no more: the run's end, or a slice whose
    // check failed starts at m_passed.
    std::atomic<bool> m_stopped{false};
    // Raised by Finish: the check leaves off at its next slice.
    std::atomic<bool> m_leave{false};
    // Counts the check's moves of the two above, the stop included, so the
    // owner can sleep until the next one (a stop moves m_passed no further).
    std::atomic<uint32_t> m_moves{0};
    std::thread m_thread;
};
