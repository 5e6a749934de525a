// ActionRetryPeriodMaker: reads an action's retry-delay text ("2 hours",
// "15 minutes") into a TimeInterval. A DataReceiver bound to its target by
// its call operator: Start empties its 32-byte text, Receive copies the
// bytes lower-cased (ASCII) as far as they fit, ReceiveEnd parses the text
// and stores the interval, so a value split into any pieces reads the same.
//
// The text is the decimal digits at its start (none count as 0), then
// exactly one unit word with its one leading space: " day(s)", " hour(s)",
// " minute(s)", " second(s)", " week(s)". Anything else after the digits
// (nothing, a missing space, a trailing blank) gives 900 seconds whatever
// the number. A count beyond 32 bits is taken as 2^32 - 1 and an interval
// beyond the TimeInterval range as its greatest value: both saturate rather
// than wrap, so a huge delay never reads as a short one. Nothing is thrown.
// One thread at a time.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/streams/DataReceiver.h"
#include "foundation/time/TimeInterval.h"

class ActionRetryPeriodMaker : public DataReceiver {
public:
    static constexpr uint32_t cTextCapacity = 32;
    // The delay of a text without a unit word.
    static constexpr TimeInterval cDefaultPeriod = TimeInterval::Seconds(900);

    ActionRetryPeriodMaker() : m_text(Data(m_bytes, cTextCapacity)) {}
    ActionRetryPeriodMaker(const ActionRetryPeriodMaker&) = delete;
    ActionRetryPeriodMaker& operator=(const ActionRetryPeriodMaker&) = delete;

    // Binds the interval to fill and returns the maker.
    DataReceiver& operator()(TimeInterval& target) {
        m_target = &target;
        return *this;
    }

    using DataReceiver::Receive;
    void Start() override;
    void Receive(ConstData data) override;
    // Stores the interval of the text into the bound target (none: nothing).
    void ReceiveEnd() override;

    // The interval of a lower-case text, by the rules above.
    static TimeInterval Parse(ConstData text);

private:
    TimeInterval* m_target = nullptr;
    unsigned char m_bytes[cTextCapacity] = {};
    Buffer m_text;
};
