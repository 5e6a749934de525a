#include "foundation/languages/TimeLanguage.h"

#include "foundation/lifetime/ProcessWide.h"

namespace {

using L = TimeLanguage;
using S = TimeRPNSemantics;
template <unsigned N>
using Rule = ProductionRule<L, S, N>;

// The month and year, and the day in front of them: the first productions
// of both the full and the date grammar. Each grammar has rules of its own,
// because attaching links the states into that grammar's tree.
struct DateRules {
    Rule<2> monthYear4{L::MonthYear, nullptr, {L::MonthName, L::FourDigits}};
    Rule<2> monthYear3{L::MonthYear, nullptr, {L::MonthName, L::ThreeDigits}};
    Rule<2> monthYear2{L::MonthYear, &S::Add1900, {L::MonthName, L::TwoDigits}};
    Rule<2> dayMonthYear1{L::DayMonthYear, &S::BuildDate, {L::OneDigit, L::MonthYear}};
    Rule<2> dayMonthYear2{L::DayMonthYear, &S::BuildDate, {L::TwoDigits, L::MonthYear}};

    void AttachTo(L::Grammar& grammar) {
        monthYear4.AttachTo(grammar);
        monthYear3.AttachTo(grammar);
        monthYear2.AttachTo(grammar);
        dayMonthYear1.AttachTo(grammar);
        dayMonthYear2.AttachTo(grammar);
    }
};

// Hour and minute with a one- or two-digit hour, as the time-of-day
// grammars take them.
struct HourMinuteRules {
    Rule<3> oneDigitHour{L::HourMinute, nullptr, {L::OneDigit, L::Colon, L::TwoDigits}};
    Rule<3> twoDigitHour{L::HourMinute, nullptr, {L::TwoDigits, L::Colon, L::TwoDigits}};

    void AttachTo(L::Grammar& grammar) {
        oneDigitHour.AttachTo(grammar);
        twoDigitHour.AttachTo(grammar);
    }
};

L::Grammar BuildFullGrammar() {
    static ProcessWide<DateRules> date;
    static Rule<3> weekdayDate{L::FullDate, &S::CheckDay, {L::WeekdayName, L::Comma, L::DayMonthYear}};
    static Rule<1> plainDate{L::FullDate, nullptr, {L::DayMonthYear}};
    static Rule<3> hourMinute{L::HourMinute, nullptr, {L::TwoDigits, L::Colon, L::TwoDigits}};
    // Attached before the clock without seconds: a ':' after the minute
    // always starts the seconds.
    static Rule<3> withSeconds{L::Clock, &S::BuildTimeWithSeconds, {L::HourMinute, L::Colon, L::TwoDigits}};
    static Rule<1> noSeconds{L::Clock, &S::BuildTimeWithNoSeconds, {L::HourMinute}};
    static Rule<4> positive{L::stop, &S::MakePositiveZone, {L::FullDate, L::Clock, L::Plus, L::FourDigits}};
    static Rule<4> negative{L::stop, &S::MakeNegativeZone, {L::FullDate, L::Clock, L::Minus, L::FourDigits}};
    static Rule<3> named{L::stop, &S::MakeNamedZone, {L::FullDate, L::Clock, L::NamedZone}};
    // A military letter is read but sets no zone.
    static Rule<3> military{L::stop, nullptr, {L::FullDate, L::Clock, L::MilitaryZone}};
    static Rule<2> zoneless{L::stop, nullptr, {L::FullDate, L::Clock}};

    L::Grammar grammar;
    date->AttachTo(grammar);
    weekdayDate.AttachTo(grammar);
    plainDate.AttachTo(grammar);
    hourMinute.AttachTo(grammar);
    withSeconds.AttachTo(grammar);
    noSeconds.AttachTo(grammar);
    positive.AttachTo(grammar);
    negative.AttachTo(grammar);
    named.AttachTo(grammar);
    military.AttachTo(grammar);
    zoneless.AttachTo(grammar);
    return grammar;
}

L::Grammar BuildDateGrammar() {
    static ProcessWide<DateRules> date;
    static Rule<3> weekdayDate{L::stop, &S::CheckDay, {L::WeekdayName, L::Comma, L::DayMonthYear}};
    static Rule<1> plainDate{L::stop, nullptr, {L::DayMonthYear}};

    L::Grammar grammar;
    date->AttachTo(grammar);
    weekdayDate.AttachTo(grammar);
    plainDate.AttachTo(grammar);
    return grammar;
}

L::Grammar BuildTimeOfDayGrammar() {
    static ProcessWide<HourMinuteRules> hourMinute;
    static Rule<3> withSeconds{L::stop, &S::BuildTimeWithSeconds, {L::HourMinute, L::Colon, L::TwoDigits}};
    static Rule<1> noSeconds{L::stop, &S::BuildTimeWithNoSeconds, {L::HourMinute}};

    L::Grammar grammar;
    hourMinute->AttachTo(grammar);
    withSeconds.AttachTo(grammar);
    noSeconds.AttachTo(grammar);
    return grammar;
}

L::Grammar BuildZonedTimeOfDayGrammar() {
    static ProcessWide<HourMinuteRules> hourMinute;
    static Rule<3> withSeconds{L::Clock, &S::BuildTimeWithSeconds, {L::HourMinute, L::Colon, L::TwoDigits}};
    static Rule<1> noSeconds{L::Clock, &S::BuildTimeWithNoSeconds, {L::HourMinute}};
    static Rule<3> positive{L::stop, &S::MakePositiveZone, {L::Clock, L::Plus, L::FourDigits}};
    static Rule<3> negative{L::stop, &S::MakeNegativeZone, {L::Clock, L::Minus, L::FourDigits}};
    static Rule<2> named{L::stop, &S::MakeNamedZone, {L::Clock, L::NamedZone}};
    static Rule<2> military{L::stop, nullptr, {L::Clock, L::MilitaryZone}};
    static Rule<1> zoneless{L::stop, nullptr, {L::Clock}};

    L::Grammar grammar;
    hourMinute->AttachTo(grammar);
    withSeconds.AttachTo(grammar);
    noSeconds.AttachTo(grammar);
    positive.AttachTo(grammar);
    negative.AttachTo(grammar);
    named.AttachTo(grammar);
    military.AttachTo(grammar);
    zoneless.AttachTo(grammar);
    return grammar;
}

}  // namespace

const L::Grammar& TimeLanguage::TheGrammar() {
    static ProcessWide<const L::Grammar> grammar{BuildFullGrammar()};
    return *grammar;
}

const L::Grammar& TimeLanguage::DateGrammar() {
    static ProcessWide<const L::Grammar> grammar{BuildDateGrammar()};
    return *grammar;
}

const L::Grammar& TimeLanguage::TimeOfDayGrammar() {
    static ProcessWide<const L::Grammar> grammar{BuildTimeOfDayGrammar()};
    return *grammar;
}

const L::Grammar& TimeLanguage::ZonedTimeOfDayGrammar() {
    static ProcessWide<const L::Grammar> grammar{BuildZonedTimeOfDayGrammar()};
    return *grammar;
}
