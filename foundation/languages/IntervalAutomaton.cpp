#include "foundation/languages/IntervalAutomaton.h"

#include <cstdint>
#include <limits>

IntervalAutomaton::IntervalAutomaton() : m_numbers(m_storage, sizeof(double), cNumbers) {}

double& IntervalAutomaton::Number(unsigned depth) const { return static_cast<double*>(m_numbers.Top())[depth]; }

void IntervalAutomaton::Reset() { m_numbers.Pop(m_numbers.Depth()); }

void IntervalAutomaton::PushNumber(double x) { *static_cast<double*>(m_numbers.Allocate(sizeof(double))) = x; }

void IntervalAutomaton::MakeDays() {
    const double cSecondsPerDay = 86400.0;
    Number(0) = Number(0) * cSecondsPerDay;
}

void IntervalAutomaton::MakeHoursMinutesSeconds() {
    double seconds = (Number(2) * 60.0 + Number(1)) * 60.0 + Number(0);
    m_numbers.Pop(2);
    Number(0) = seconds;
}

void IntervalAutomaton::AddTimes() {
    double sum = Number(1) + Number(0);
    m_numbers.Pop(1);
    Number(0) = sum;
}

void IntervalAutomaton::Negate() { Number(0) = -Number(0); }

int64_t ClampedMicroseconds(double microseconds) {
    // 2^63 is exactly representable, the largest value (2^63 - 1) is not: it
    // rounds up to 2^63, which no longer fits. So the test is "below 2^63".
    const double cTwoTo63 = 9223372036854775808.0;
    if (!(microseconds < cTwoTo63)) return std::numeric_limits<int64_t>::max();  // NaN too
    if (microseconds < -cTwoTo63) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(microseconds);
}

TimeInterval IntervalAutomaton::Result() const {
    const double cMicrosecondsPerSecond = 1000000.0;
    return TimeInterval(ClampedMicroseconds(Number(0) * cMicrosecondsPerSecond));
}
