#include "foundation/time/RetryTimer.h"

#include <cstdlib>

#include "foundation/lifetime/ProcessWide.h"

namespace {

// Moments next to "never" (the least count) or far in the future must not
// overflow when a delay is added: the sum saturates at either end.
Instant Later(Instant moment, TimeInterval delay) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(moment.Microseconds(), delay.Microseconds(), &sum)) return Instant(sum);
    return delay.Microseconds() < 0 ? Instant::Never() : Instant::Latest();
}

TimeInterval Between(Instant later, Instant earlier) {
    int64_t difference = 0;
    if (!__builtin_sub_overflow(later.Microseconds(), earlier.Microseconds(), &difference)) {
        return TimeInterval(difference);
    }
    return TimeInterval(later < earlier ? INT64_MIN : INT64_MAX);
}

bool Within(Instant moment, Instant first, Instant last) { return moment >= first && moment <= last; }

}  // namespace

uint32_t RetrySource::NextRandom() const {
    // glibc's rand() reaches 2^31 - 1; the delays assume 15 bits, so the top
    // 15 bits of the value are taken (RAND_MAX + 1 is a power of two).
    const uint64_t cRange = static_cast<uint64_t>(RAND_MAX) + 1;
    return static_cast<uint32_t>(static_cast<uint64_t>(std::rand()) * (cRandomMaximum + 1) / cRange);
}

const RetrySource& RetrySource::System() {
    static ProcessWide<const RetrySource> cSystem;
    return *cSystem;
}

RetryTimer::RetryTimer(TimeInterval minAfterFailure, TimeInterval maxAfterFailure, TimeInterval afterSuccess,
                       Instant lastAttempt, Instant lastSuccess, const RetrySource& source)
    : m_minAfterFailure(minAfterFailure),
      m_maxAfterFailure(maxAfterFailure),
      m_afterSuccess(afterSuccess),
      m_lastAttempt(lastAttempt),
      m_lastSuccess(lastSuccess),
      m_source(&source) {
    if (LastAttemptFailed()) {
        m_nextTry = Later(m_lastAttempt, DelayAfterFirstFailure());
        return;
    }
    m_nextTry = Later(m_lastSuccess, DelayAfterSuccess());
}

void RetryTimer::MarkFailure(Instant now) {
    if (now < m_lastAttempt) return;
    if (LastAttemptFailed()) {
        m_nextTry = Later(now, DelayAfterSubsequentFailure(Between(now, m_lastAttempt)));
    } else {
        m_nextTry = Later(now, DelayAfterFirstFailure());
    }
    m_lastAttempt = now;
}

void RetryTimer::MarkSuccess(Instant now) {
    if (now > m_lastSuccess) m_lastSuccess = now;
    if (now < m_lastAttempt) return;
    m_nextTry = Later(m_lastSuccess, DelayAfterSuccess());
    m_lastAttempt = now;
}

void RetryTimer::SetRetryTimes(TimeInterval minAfterFailure, TimeInterval maxAfterFailure,
                               TimeInterval afterSuccess) {
    m_minAfterFailure = minAfterFailure;
    m_maxAfterFailure = maxAfterFailure;
    m_afterSuccess = afterSuccess;
    if (LastAttemptFailed()) {
        if (Within(m_nextTry, Later(m_lastAttempt, m_minAfterFailure), Later(m_lastAttempt, m_maxAfterFailure))) return;
        m_nextTry = Later(m_lastAttempt, DelayAfterFirstFailure());
        return;
    }
    if (m_nextTry <= Later(m_lastSuccess, m_afterSuccess)) return;
    m_nextTry = Later(m_lastSuccess, DelayAfterSuccess());
}

void RetryTimer::ValidateNextTry() {
    Instant now = Instant::Now();
    if (m_lastAttempt > now || m_lastSuccess > now) {
        // The clock went back: the recorded moments lie in its future.
        m_lastAttempt = Instant::Never();
        m_lastSuccess = Instant::Never();
    }
    if (m_nextTry <= Later(now, m_minAfterFailure)) return;
    if (LastAttemptFailed()) {
        if (Within(m_nextTry, Later(m_lastAttempt, m_minAfterFailure), Later(m_lastAttempt, m_maxAfterFailure))) return;
        m_nextTry = Later(m_lastAttempt, DelayAfterFirstFailure());
    } else {
        if (Within(m_nextTry, m_lastSuccess, Later(m_lastSuccess, m_afterSuccess))) return;
        m_nextTry = Later(m_lastSuccess, DelayAfterSuccess());
    }
    BumpNextTryToFuture(now);
}

void RetryTimer::BumpNextTryToFuture(Instant now) {
    if (m_nextTry >= now) return;
    m_nextTry = Later(now, Jitter(m_minAfterFailure));
}

TimeInterval RetryTimer::DelayAfterSuccess() const { return m_afterSuccess - Jitter(m_afterSuccess / 16); }

TimeInterval RetryTimer::DelayAfterFirstFailure() const {
    TimeInterval halfMinimum = m_minAfterFailure / 2;
    TimeInterval spread = halfMinimum;
    if (m_minAfterFailure + halfMinimum > m_maxAfterFailure) spread = m_maxAfterFailure - m_minAfterFailure;
    return m_minAfterFailure + Jitter(spread);
}

TimeInterval RetryTimer::DelayAfterSubsequentFailure(TimeInterval gap) const {
    // A gap beyond the maximum ends at the maximum either way; cutting it
    // first keeps 1.75 x gap within 64 bits for gaps measured from "never".
    if (gap > m_maxAfterFailure) gap = m_maxAfterFailure;
    TimeInterval lower = gap + gap / 4;
    TimeInterval upper = gap + gap / 4 + gap / 2;
    auto clamp = [this](TimeInterval t) {
        if (t < m_minAfterFailure) t = m_minAfterFailure;
        if (t > m_maxAfterFailure) t = m_maxAfterFailure;
        return t;
    };
    lower = clamp(lower);
    upper = clamp(upper);
    return lower + Jitter(upper - lower);
}

TimeInterval RetryTimer::Skew(TimeInterval t, uint32_t r) {
    // A source out of range is taken modulo the range, so the result stays
    // below t.
    const double cRange = RetrySource::cRandomMaximum + 1.0;
    double value = static_cast<double>(t.Microseconds()) * (r % (RetrySource::cRandomMaximum + 1)) / cRange;
    return TimeInterval(static_cast<int64_t>(value));
}

TimeInterval RetryTimer::Skew(TimeInterval t) { return Skew(t, RetrySource::System().NextRandom()); }
