#include "foundation/languages/TimeAutomaton.h"

#include "foundation/languages/Parser.h"

TimeAutomaton::TimeAutomaton()
    : m_numbers(m_storage, sizeof(int32_t), cNumbers),
      m_date{0, static_cast<Month>(0), 0},
      m_time{0, 0, 0},
      m_zone(0),
      m_zoneSet(false),
      m_military(false),
      m_dayMatches(true) {}

int32_t TimeAutomaton::Number(unsigned depth) const {
    return static_cast<const int32_t*>(m_numbers.Top())[depth];
}

void TimeAutomaton::Pop(unsigned count) { m_numbers.Pop(count); }

void TimeAutomaton::Reset() {
    m_numbers.Pop(m_numbers.Depth());
    m_zoneSet = false;
    m_military = false;
    m_dayMatches = true;
}

void TimeAutomaton::PushNumber(int32_t n) { *static_cast<int32_t*>(m_numbers.Allocate(sizeof(int32_t))) = n; }

void TimeAutomaton::Add1900() {
    const int32_t cCentury = 1900;
    *static_cast<int32_t*>(m_numbers.Top()) += cCentury;
}

void TimeAutomaton::BuildDate() {
    m_date = DateRecord{static_cast<uint8_t>(Number(2)), static_cast<Month>(Number(1)),
                        static_cast<uint32_t>(Number(0))};
    Pop(3);
}

void TimeAutomaton::CheckDay() {
    m_dayMatches = static_cast<int32_t>(m_date.DayOfWeek()) == Number(0);
    Pop(1);
}

void TimeAutomaton::BuildTimeWithSeconds() {
    // Each field has two digits, so it fits 8 bits.
    m_time = TimeOfDay{static_cast<uint8_t>(Number(2)), static_cast<uint8_t>(Number(1)),
                       static_cast<uint8_t>(Number(0))};
    Pop(3);
}

void TimeAutomaton::BuildTimeWithNoSeconds() {
    m_time = TimeOfDay{static_cast<uint8_t>(Number(1)), static_cast<uint8_t>(Number(0)), 0};
    Pop(2);
}

void TimeAutomaton::SetZone(int32_t seconds) {
    m_zone = TimeZone(seconds);
    m_zoneSet = true;
}

int32_t TimeAutomaton::FourDigitZone() const {
    // Minutes of 60 or more would be accepted as another zone than the one
    // written back ("+0199" as "+0239"), so they are malformed.
    constexpr int32_t cMinutesPerHour = 60;
    const int32_t v = Number(0);
    const int32_t hours = v / 100;
    const int32_t minutes = v % 100;
    if (minutes >= cMinutesPerHour) throw ParsingFailure();
    return (hours * cMinutesPerHour + minutes) * 60;
}

void TimeAutomaton::MakeNamedZone() {
    SetZone(Number(0));
    Pop(1);
}

void TimeAutomaton::MakePositiveZone() {
    SetZone(FourDigitZone());
    Pop(1);
}

void TimeAutomaton::MakeNegativeZone() {
    SetZone(-FourDigitZone());
    Pop(1);
}

void TimeAutomaton::MakeMilitaryZone() {
    SetZone(Number(0));
    m_military = true;
    Pop(1);
}

bool TimeAutomaton::Valid() const { return m_dayMatches && m_date.Valid() && m_time.Valid(); }
