// RetryTimer: decides when an operation that may fail is tried next: a short
// random wait after a first failure, waits that grow 1.25 to 1.75 times each
// time the failures go on (between the two failure limits), and a long wait
// after a success, each with random jitter so that many agents do not retry
// in step. The owner compares NextTry() with the current Instant. A timer
// belongs to one thread. Its time is the process's clock (Instant::Now);
// the random source is injectable (RetrySource) so that tests fix the jitter.
#pragma once

#include <cstdint>

#include "foundation/time/Instant.h"
#include "foundation/time/TimeInterval.h"

// Where a RetryTimer takes its jitter from.
class RetrySource {
public:
    // The largest value NextRandom returns; Skew divides by one more.
    static constexpr uint32_t cRandomMaximum = 32767;

    virtual ~RetrySource() = default;
    // The next value 0 to 32767 of the C library's shared generator (rand(),
    // scaled to 15 bits whatever RAND_MAX is).
    virtual uint32_t NextRandom() const;

    // The process's source over rand().
    static const RetrySource& System();
};

class RetryTimer {
public:
    // Stores the five values; after a failure (lastAttempt later than
    // lastSuccess) the next try is lastAttempt + DelayAfterFirstFailure(),
    // otherwise lastSuccess + DelayAfterSuccess(). Instant::Never() for a
    // moment that has not happened.
    RetryTimer(TimeInterval minAfterFailure, TimeInterval maxAfterFailure, TimeInterval afterSuccess,
               Instant lastAttempt, Instant lastSuccess, const RetrySource& source = RetrySource::System());

    // Ignored when now is earlier than the last attempt. A failure after a
    // failure waits DelayAfterSubsequentFailure(now - lastAttempt), a first
    // failure DelayAfterFirstFailure().
    void MarkFailure(Instant now);
    // Records the success and, unless now is earlier than the last attempt,
    // schedules the next try DelayAfterSuccess() after it.
    void MarkSuccess(Instant now);
    // New delays; a next try that no longer fits them is recomputed.
    void SetRetryTimes(TimeInterval minAfterFailure, TimeInterval maxAfterFailure, TimeInterval afterSuccess);
    // Checks the next try against the process's clock and the delays: when the
    // clock went back behind the recorded attempts, they are forgotten; a
    // next try too far out is recomputed and kept in the future.
    void ValidateNextTry();
    // When the next try is earlier than now: now + Skew(minAfterFailure).
    void BumpNextTryToFuture(Instant now);

    // afterSuccess less up to a sixteenth of it: (15/16 afterSuccess,
    // afterSuccess].
    TimeInterval DelayAfterSuccess() const;
    // minAfterFailure plus up to half of it, but not past maxAfterFailure.
    TimeInterval DelayAfterFirstFailure() const;
    // 1.25 to 1.75 times the gap since the last failed attempt, each bound
    // kept within [minAfterFailure, maxAfterFailure].
    TimeInterval DelayAfterSubsequentFailure(TimeInterval gap) const;

    // t x r / 32768 truncated toward zero, for the random value r (0 to
    // 32767): in [0, t) for a positive t. Computed in double precision.
    static TimeInterval Skew(TimeInterval t, uint32_t r);
    // The same with the next value of the system source.
    static TimeInterval Skew(TimeInterval t);

    Instant NextTry() const { return m_nextTry; }
    Instant LastAttempt() const { return m_lastAttempt; }
    Instant LastSuccess() const { return m_lastSuccess; }
    // The last recorded attempt failed.
    bool LastAttemptFailed() const { return m_lastAttempt > m_lastSuccess; }

private:
    TimeInterval Jitter(TimeInterval t) const { return Skew(t, m_source->NextRandom()); }

    TimeInterval m_minAfterFailure;
    TimeInterval m_maxAfterFailure;
    TimeInterval m_afterSuccess;
    Instant m_lastAttempt;
    Instant m_lastSuccess;
    Instant m_nextTry;
    const RetrySource* m_source;
};
