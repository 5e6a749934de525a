#include "actions/items/ActionRetryPeriodMaker.h"

#include <cstdint>
#include <limits>

#include "foundation/bytes/Ascii.h"
#include "foundation/bytes/Overflow.h"
#include "foundation/containers/TokenTable.h"

namespace {

// The unit words after the count, with their seconds; 0 for anything else.
constexpr TokenTableAssociation<uint64_t> cUnitRows[] = {
    {" day", 86400},       {" days", 86400},      {" hour", 3600},  {" hours", 3600},
    {" minute", 60},       {" minutes", 60},      {" second", 1},   {" seconds", 1},
    {" week", 604800},     {" weeks", 604800},    {nullptr, 0},
};
constexpr TokenTable<uint64_t> cUnits(cUnitRows);

// count * 10 + digit, held at the greatest u32 once it would pass it.
uint32_t AddDigit(uint32_t count, uint32_t digit) {
    constexpr uint32_t cMax = std::numeric_limits<uint32_t>::max();
    if (!CanMultiply<uint32_t>(count, 10) || !CanAdd<uint32_t>(count * 10, digit)) return cMax;
    return count * 10 + digit;
}

}  // namespace

void ActionRetryPeriodMaker::Start() { m_text.Rewind(); }

void ActionRetryPeriodMaker::Receive(ConstData data) {
    ConstBuffer in(data);
    Ascii::LowerCase(in, m_text);
}

void ActionRetryPeriodMaker::ReceiveEnd() {
    if (m_target) *m_target = Parse(m_text.Used());
}

TimeInterval ActionRetryPeriodMaker::Parse(ConstData text) {
    uint32_t count = 0;
    uint32_t at = 0;
    for (; at < text.Length() && text[at] >= '0' && text[at] <= '9'; ++at) count = AddDigit(count, text[at] - '0');
    const uint64_t unitSeconds = cUnits[text.From(at)];
    if (unitSeconds == 0) return cDefaultPeriod;
    // Below 2^32 * 604800, the seconds always fit 64 bits; the microseconds may not.
    const int64_t seconds = static_cast<int64_t>(count * unitSeconds);
    if (!CanMultiply<int64_t>(seconds, TimeInterval::cMicrosecondsPerSecond)) {
        return TimeInterval(std::numeric_limits<int64_t>::max());
    }
    return TimeInterval::Seconds(seconds);
}
