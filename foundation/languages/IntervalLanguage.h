// The language of interval texts ('2 days, 01:30:00', '-0.5 days',
// '+0:90:00'): its parts of speech, the semantics interface its productions
// act on, and its grammar, built on first use and shared read-only.
#pragma once

#include "foundation/languages/FixedDecimal.h"
#include "foundation/languages/Grammar.h"

class IntervalRPNSemantics;

struct IntervalLanguage {
    enum PartOfSpeech {
        Number = 0,
        DayWord = 1,
        Colon = 2,
        Comma = 3,
        Plus = 4,
        Minus = 5,
        DayCount = 6,
        HourMinuteSecond = 7,
        Amount = 8,
        stop = 9,
    };

    using Grammar = ::Grammar<IntervalLanguage, IntervalRPNSemantics>;

    // An optional sign, then a day count, a time 'h:m:s', or both joined by
    // a comma.
    static const Grammar& TheGrammar();
};

// The actions of the interval grammar on a stack of numbers, held exactly
// (top is the number pushed last); the actions turn them into seconds.
class IntervalRPNSemantics {
public:
    virtual ~IntervalRPNSemantics() = default;
    virtual void Reset() = 0;
    virtual void PushNumber(FixedDecimal x) = 0;
    virtual void MakeDays() = 0;
    virtual void MakeHoursMinutesSeconds() = 0;
    virtual void AddTimes() = 0;
    virtual void Negate() = 0;
};
