#include "foundation/time/Instant.h"

#include <ctime>

#include "foundation/time/Clock.h"
#include "foundation/time/TimeObject.h"

namespace {

// The absolute day of 1970-01-01, where the count of an Instant starts.
constexpr int64_t cAbsoluteDayOf1970 = 719528;
constexpr int64_t cMicrosecondsPerDay = int64_t{86400} * TimeInterval::cMicrosecondsPerSecond;

// The count of a civil time; a year too far out for 64 bits of
// microseconds (about 292 000 years from 1970) saturates at the nearest end
// instead of overflowing.
int64_t MicrosecondsOf(const TimeObject& time) {
    int64_t days = static_cast<int64_t>(time.date.AbsoluteDay()) - cAbsoluteDayOf1970;
    int64_t seconds = static_cast<int64_t>(time.time.SecondOfDay()) - time.zone.Offset();
    int64_t dayPart = 0;
    int64_t result = 0;
    if (__builtin_mul_overflow(days, cMicrosecondsPerDay, &dayPart) ||
        __builtin_add_overflow(dayPart, seconds * TimeInterval::cMicrosecondsPerSecond, &result)) {
        return days < 0 ? Instant::Never().Microseconds() : Instant::Latest().Microseconds();
    }
    return result;
}

}  // namespace

Instant::Instant(const TimeObject& time) : m_microseconds(MicrosecondsOf(time)) {}

Instant Instant::Now() { return Clock::Current().Now(); }

Instant Instant::PreciseNow() { return Clock::Current().PreciseNow(); }
