// The language of mail-style date and time texts ('Mon, 15 Jan 2024
// 10:30:45 +0100'): its parts of speech, the value a reserved word stands
// for, the semantics interface its productions act on, and its four
// grammars. The grammars are built on first use and shared read-only.
#pragma once

#include <cstdint>

#include "foundation/languages/Grammar.h"

class TimeRPNSemantics;

struct TimeLanguage {
    enum PartOfSpeech {
        WeekdayName = 0,
        MonthName = 1,
        OneDigit = 2,
        TwoDigits = 3,
        ThreeDigits = 4,
        FourDigits = 5,
        NamedZone = 6,
        MilitaryZone = 7,
        Comma = 8,
        Colon = 9,
        Plus = 10,
        Minus = 11,
        HourMinute = 12,
        Clock = 13,
        MonthYear = 14,
        DayMonthYear = 15,
        FullDate = 16,
        stop = 18,
    };

    using Grammar = ::Grammar<TimeLanguage, TimeRPNSemantics>;

    // A full date and time with an optional zone.
    static const Grammar& TheGrammar();
    // A date alone, with an optional weekday.
    static const Grammar& DateGrammar();
    // A time of day with a one- or two-digit hour.
    static const Grammar& TimeOfDayGrammar();
    // A time of day with an optional zone.
    static const Grammar& ZonedTimeOfDayGrammar();
};

// What a reserved word stands for: its part of speech and its value (a
// weekday 0 to 6 from Sunday, a month 1 to 12, a zone's seconds east of UTC).
struct TimeParsingAction {
    TimeLanguage::PartOfSpeech part;
    int32_t value;
};

// The actions of the time grammars, working on a stack of numbers in
// reverse Polish order (top is the number pushed last).
class TimeRPNSemantics {
public:
    virtual ~TimeRPNSemantics() = default;
    virtual void Reset() = 0;
    virtual void PushNumber(int32_t n) = 0;
    virtual void Add1900() = 0;
    virtual void BuildDate() = 0;
    virtual void CheckDay() = 0;
    virtual void BuildTimeWithSeconds() = 0;
    virtual void BuildTimeWithNoSeconds() = 0;
    virtual void MakeNamedZone() = 0;
    virtual void MakePositiveZone() = 0;
    virtual void MakeNegativeZone() = 0;
    virtual void MakeMilitaryZone() = 0;
};
