#include "foundation/time/DateRecord.h"

#include "foundation/bytes/CutToCapacity.h"
#include "foundation/bytes/Numeral.h"
#include "foundation/time/TimeObject.h"

namespace {

struct MonthRow {
    uint8_t days;        // in a common year
    uint16_t daysBefore;  // in a common year
    const char* shortName;
    const char* fullName;
    const char* twoDigits;
};

constexpr MonthRow cMonths[12] = {
    {31, 0, "Jan", "January", "01"},    {28, 31, "Feb", "February", "02"},  {31, 59, "Mar", "March", "03"},
    {30, 90, "Apr", "April", "04"},     {31, 120, "May", "May", "05"},      {30, 151, "Jun", "June", "06"},
    {31, 181, "Jul", "July", "07"},     {31, 212, "Aug", "August", "08"},   {30, 243, "Sep", "September", "09"},
    {31, 273, "Oct", "October", "10"},  {30, 304, "Nov", "November", "11"}, {31, 334, "Dec", "December", "12"},
};

struct DayRow {
    const char* shortName;
    const char* fullName;
};

constexpr DayRow cDays[7] = {
    {"Sun", "Sunday"},   {"Mon", "Monday"}, {"Tue", "Tuesday"},  {"Wed", "Wednesday"},
    {"Thu", "Thursday"}, {"Fri", "Friday"}, {"Sat", "Saturday"},
};

// The table row of a month, or null outside 1 to 12.
const MonthRow* RowOf(Month month) {
    uint32_t n = static_cast<uint32_t>(month);
    if (n < 1 || n > 12) return nullptr;
    return &cMonths[n - 1];
}

const DayRow* RowOf(DayOfWeek day) {
    uint32_t n = static_cast<uint32_t>(day);
    if (n > 6) return nullptr;
    return &cDays[n];
}

// Days of the 400-year cycle, of a century without its leap day and of a
// 4-year cycle: the steps of YearOf.
constexpr uint32_t cDaysPer400Years = 146097;
constexpr uint32_t cDaysPer100Years = 36524;
constexpr uint32_t cDaysPer4Years = 1461;

}  // namespace

uint8_t DaysIn(Month month, bool leap) {
    const MonthRow* row = RowOf(month);
    if (!row) return 0;
    return static_cast<uint8_t>(row->days + (leap && month == Month::February ? 1 : 0));
}

uint16_t DaysBefore(Month month, bool leap) {
    const MonthRow* row = RowOf(month);
    if (!row) return 0;
    return static_cast<uint16_t>(row->daysBefore + (leap && month > Month::February ? 1 : 0));
}

Month MonthOf(uint16_t dayOfYear, bool leap) {
    for (uint32_t n = 1; n < 12; ++n) {
        if (dayOfYear < DaysBefore(static_cast<Month>(n + 1), leap)) return static_cast<Month>(n);
    }
    return Month::December;
}

ConstData MonthToText(Month month) {
    const MonthRow* row = RowOf(month);
    return row ? ConstData(row->shortName) : ConstData();
}

ConstData FullNameOfMonth(Month month) {
    const MonthRow* row = RowOf(month);
    return row ? ConstData(row->fullName) : ConstData();
}

ConstData MonthToTwoDigits(Month month) {
    const MonthRow* row = RowOf(month);
    return row ? ConstData(row->twoDigits) : ConstData();
}

ConstData DayOfWeekToText(DayOfWeek day) {
    const DayRow* row = RowOf(day);
    return row ? ConstData(row->shortName) : ConstData();
}

ConstData FullNameOfDayOfWeek(DayOfWeek day) {
    const DayRow* row = RowOf(day);
    return row ? ConstData(row->fullName) : ConstData();
}

Buffer& operator<<(Buffer& out, Month month) { return out << MonthToText(month); }

Buffer& operator<<(Buffer& out, DayOfWeek day) { return out << DayOfWeekToText(day); }

bool DateRecord::IsLeapYear(uint32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

uint32_t DateRecord::DaysIn(uint32_t year) { return IsLeapYear(year) ? 366 : 365; }

uint32_t DateRecord::DaysBefore(uint32_t year) {
    if (year == 0) return 0;
    uint32_t previous = year - 1;
    // Year 0 is a leap year, hence the extra day for every later year.
    return 365 * year + previous / 4 - previous / 100 + previous / 400 + 1;
}

uint32_t DateRecord::YearOf(uint32_t absoluteDay) {
    // Removes the leap days before the day, so that what is left counts
    // 365-day years from year 0.
    uint32_t x = absoluteDay == 0 ? 0 : absoluteDay - 1;
    uint32_t a = x - x / cDaysPer400Years;
    uint32_t b = a + a / cDaysPer100Years;
    uint32_t c = b - b / cDaysPer4Years;
    return c / 365;
}

bool DateRecord::Valid() const {
    if (month < Month::January || month > Month::December) return false;
    return day >= 1 && day <= ::DaysIn(month, IsLeapYear(year));
}

uint16_t DateRecord::DayOfYear() const {
    return static_cast<uint16_t>(day + ::DaysBefore(month, IsLeapYear(year)) - 1);
}

void DateRecord::SetDayOfYear(uint16_t dayOfYear) {
    bool leap = IsLeapYear(year);
    month = MonthOf(dayOfYear, leap);
    day = static_cast<uint8_t>(dayOfYear - ::DaysBefore(month, leap) + 1);
}

uint32_t DateRecord::AbsoluteDay() const { return DaysBefore(year) + DayOfYear(); }

void DateRecord::SetAbsoluteDay(uint32_t absoluteDay) {
    year = YearOf(absoluteDay);
    SetDayOfYear(static_cast<uint16_t>(absoluteDay - DaysBefore(year)));
}

::DayOfWeek DateRecord::DayOfWeek() const {
    // Day 0, 0000-01-01, was a Saturday.
    return static_cast<::DayOfWeek>((AbsoluteDay() + 6) % 7);
}

DateRecord& DateRecord::operator+=(uint32_t days) {
    SetAbsoluteDay(AbsoluteDay() + days);
    return *this;
}

DateRecord& DateRecord::operator-=(uint32_t days) {
    SetAbsoluteDay(AbsoluteDay() - days);
    return *this;
}

DateRecord& DateRecord::operator+=(int32_t days) {
    // The unsigned magnitude is exact also for the least i32.
    uint32_t magnitude = days < 0 ? 0u - static_cast<uint32_t>(days) : static_cast<uint32_t>(days);
    return days < 0 ? *this -= magnitude : *this += magnitude;
}

DateRecord& DateRecord::operator-=(int32_t days) {
    uint32_t magnitude = days < 0 ? 0u - static_cast<uint32_t>(days) : static_cast<uint32_t>(days);
    return days < 0 ? *this += magnitude : *this -= magnitude;
}

int32_t operator-(const DateRecord& a, const DateRecord& b) {
    return static_cast<int32_t>(a.AbsoluteDay() - b.AbsoluteDay());
}

bool operator==(const DateRecord& a, const DateRecord& b) {
    return a.day == b.day && a.month == b.month && a.year == b.year;
}

bool operator<(const DateRecord& a, const DateRecord& b) {
    if (a.year != b.year) return a.year < b.year;
    if (a.month != b.month) return a.month < b.month;
    return a.day < b.day;
}

DateRecord Today(TimeZone zone) { return TimeObject(Instant::Now(), zone).date; }

Buffer& operator<<(Buffer& out, const DateRecord& date) {
    const uint32_t cDayDigits = 2;
    const uint32_t cYearDigits = 4;
    out << date.DayOfWeek() << byte(',') << byte(' ');
    out << ConstData(Numeral(date.day).PadTo(cDayDigits)) << byte(' ');
    out << date.month << byte(' ');
    return out << ConstData(Numeral(date.year).PadTo(cYearDigits));
}

USAsciiStringOfCapacity<16> DateToText(const DateRecord& date) { return CutToCapacity<16>(date); }
