#include "foundation/languages/IntervalAutomaton.h"

#include <cstdint>
#include <limits>

namespace {

constexpr int32_t cSecondsPerMinute = 60;
constexpr int32_t cMinutesPerHour = 60;
constexpr int32_t cSecondsPerDay = 86400;

}  // namespace

IntervalAutomaton::IntervalAutomaton() : m_numbers(m_storage, sizeof(FixedDecimal), cNumbers) {}

FixedDecimal& IntervalAutomaton::Number(unsigned depth) const {
    return static_cast<FixedDecimal*>(m_numbers.Top())[depth];
}

void IntervalAutomaton::Reset() { m_numbers.Pop(m_numbers.Depth()); }

void IntervalAutomaton::PushNumber(FixedDecimal x) {
    *static_cast<FixedDecimal*>(m_numbers.Allocate(sizeof(FixedDecimal))) = x;
}

void IntervalAutomaton::MakeDays() { Number(0) = MultiplyFixedDecimal(Number(0), cSecondsPerDay); }

void IntervalAutomaton::MakeHoursMinutesSeconds() {
    const FixedDecimal minutes = AddFixedDecimals(MultiplyFixedDecimal(Number(2), cMinutesPerHour), Number(1));
    const FixedDecimal seconds = AddFixedDecimals(MultiplyFixedDecimal(minutes, cSecondsPerMinute), Number(0));
    m_numbers.Pop(2);
    Number(0) = seconds;
}

void IntervalAutomaton::AddTimes() {
    const FixedDecimal sum = AddFixedDecimals(Number(1), Number(0));
    m_numbers.Pop(1);
    Number(0) = sum;
}

void IntervalAutomaton::Negate() { Number(0) = -Number(0); }

int64_t ClampedMicroseconds(FixedDecimal seconds) {
    constexpr FixedDecimal cCountsPerMicrosecond = cFixedDecimalOne / 1000000;
    // Integer division truncates toward zero, as the result must.
    const FixedDecimal microseconds = seconds / cCountsPerMicrosecond;
    if (microseconds > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
    if (microseconds < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(microseconds);
}

TimeInterval IntervalAutomaton::Result() const { return TimeInterval(ClampedMicroseconds(Number(0))); }
