// Civil dates of the proleptic Gregorian calendar, year 0 included (a leap
// year): the months and weekdays with their names, DateRecord and the
// calendar arithmetic through absolute days (days since 0000-01-01, which is
// day 0; 1970-01-01 is day 719528). Plain values; nothing is shared. No
// arithmetic tests validity: an invalid date is carried as it is.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/time/TimeZone.h"
#include "foundation/strings/USAsciiStringOfCapacity.h"

enum class Month : uint32_t {
    January = 1,
    February,
    March,
    April,
    May,
    June,
    July,
    August,
    September,
    October,
    November,
    December
};

enum class DayOfWeek : uint32_t { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

// Month lengths and the days before a month, in a common or a leap year. A
// month outside 1 to 12 has 0 days and 0 days before it.
uint8_t DaysIn(Month month, bool leap);
uint16_t DaysBefore(Month month, bool leap);
// The month holding a 0-based day of the year; 12 for any day beyond November.
Month MonthOf(uint16_t dayOfYear, bool leap);

// Constant texts of the enumerations ("Jan", "January", "01", "Thu",
// "Thursday"); the empty text for a value outside the enumeration.
ConstData MonthToText(Month month);
ConstData FullNameOfMonth(Month month);
ConstData MonthToTwoDigits(Month month);
ConstData DayOfWeekToText(DayOfWeek day);
ConstData FullNameOfDayOfWeek(DayOfWeek day);

// The short names, cut at the end of the buffer.
Buffer& operator<<(Buffer& out, Month month);
Buffer& operator<<(Buffer& out, DayOfWeek day);

// {day 1 to 31; month 1 to 12, held in 32 bits; year}.
struct DateRecord {
    uint8_t day;
    Month month;
    uint32_t year;

    // Divisible by 4 and not by 100, or divisible by 400 (year 0 is leap).
    static bool IsLeapYear(uint32_t year);
    // 366 or 365.
    static uint32_t DaysIn(uint32_t year);
    // The absolute day of January 1 of the year.
    static uint32_t DaysBefore(uint32_t year);
    // The year y with DaysBefore(y) <= absoluteDay < DaysBefore(y + 1).
    static uint32_t YearOf(uint32_t absoluteDay);

    // Month 1 to 12 and day 1 to the month's length in the year.
    bool Valid() const;
    // 0-based; January 1 is 0.
    uint16_t DayOfYear() const;
    void SetDayOfYear(uint16_t dayOfYear);
    uint32_t AbsoluteDay() const;
    void SetAbsoluteDay(uint32_t absoluteDay);
    ::DayOfWeek DayOfWeek() const;

    // Move the date by a number of days through the absolute day; a negative
    // count goes the other way.
    DateRecord& operator+=(uint32_t days);
    DateRecord& operator-=(uint32_t days);
    DateRecord& operator+=(int32_t days);
    DateRecord& operator-=(int32_t days);
};

// The days from b to a.
int32_t operator-(const DateRecord& a, const DateRecord& b);
bool operator==(const DateRecord& a, const DateRecord& b);
// Year, then month, then day.
bool operator<(const DateRecord& a, const DateRecord& b);

// The date of Instant::Now() in the zone.
DateRecord Today(TimeZone zone);

// "Thu, 01 Jan 1970": short weekday, ",", space, day in 2 digits, space,
// short month, space, year in at least 4 digits. The separators throw
// DataOverflow when the buffer is full; the other parts are cut at its end.
Buffer& operator<<(Buffer& out, const DateRecord& date);
// The same text, cut at 16 characters (a year above 9999 loses its end).
USAsciiStringOfCapacity<16> DateToText(const DateRecord& date);
