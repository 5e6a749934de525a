// The semantics that builds a date, a time of day and a zone from a time
// text: the productions' actions work on a fixed stack of 6 numbers. Made
// fresh for each text by the readers (TextToTime.h); one thread.
#pragma once

#include <cstdint>

#include "foundation/containers/FiniteStack.h"
#include "foundation/languages/TimeLanguage.h"
#include "foundation/time/TimeObject.h"

class TimeAutomaton : public TimeRPNSemantics {
public:
    TimeAutomaton();
    TimeAutomaton(const TimeAutomaton&) = delete;
    TimeAutomaton& operator=(const TimeAutomaton&) = delete;

    // Empties the stack and the zone; date and time keep their values.
    void Reset() override;
    // Throws StackFull when 6 numbers wait already.
    void PushNumber(int32_t n) override;
    // A two-digit year is of the 1900s; there is no windowing.
    void Add1900() override;
    void BuildDate() override;
    void CheckDay() override;
    void BuildTimeWithSeconds() override;
    void BuildTimeWithNoSeconds() override;
    void MakeNamedZone() override;
    // '+hhmm': any hours below 100; minutes of 60 or more ('+0199') throw
    // ParsingFailure, as every other malformed zone does.
    void MakePositiveZone() override;
    void MakeNegativeZone() override;
    // Run by no production: a military letter leaves the zone unset.
    void MakeMilitaryZone() override;

    // The weekday matches and date and time are valid.
    bool Valid() const;
    const DateRecord& Date() const { return m_date; }
    const TimeOfDay& Time() const { return m_time; }
    TimeZone Zone() const { return m_zone; }
    bool ZoneSet() const { return m_zoneSet; }
    bool Military() const { return m_military; }
    bool DayMatches() const { return m_dayMatches; }

private:
    static constexpr unsigned cNumbers = 6;

    int32_t Number(unsigned depth) const;  // 0 is the top
    void Pop(unsigned count);
    void SetZone(int32_t seconds);
    int32_t FourDigitZone() const;

    int32_t m_storage[cNumbers];
    FiniteStackBase m_numbers;
    DateRecord m_date;
    TimeOfDay m_time;
    TimeZone m_zone;
    bool m_zoneSet;
    bool m_military;
    bool m_dayMatches;
};
