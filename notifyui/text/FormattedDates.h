// The date, time, day-name and number texts of the notification program.
// The local time is "{date} {time}" (translatable) of the date text ("Tue,
// 15 Dec 2026") and the time of day ("13:59:36") in the local zone; day
// names are English and not translated ("???" outside Sunday to Saturday);
// numbers are plain decimal digits. Pure functions of their arguments (and
// of the local zone and the translations in force); main thread.
#pragma once

#include <cstdint>

#include "foundation/text/AutoUString.h"
#include "foundation/time/DateRecord.h"
#include "foundation/time/Instant.h"
#include "foundation/time/TimeOfDay.h"

namespace UnixPlatform {

// Throws the composition's errors for a faulty translation of "{date} {time}".
AutoUString<UTF8> FormattedLocalTime(Instant instant);
AutoUString<UTF8> FormattedDateRecord(const DateRecord& date);
AutoUString<UTF8> FormattedTimeOfDay(const TimeOfDay& time);
AutoUString<UTF8> FormattedShortDayOfWeek(DayOfWeek day);
AutoUString<UTF8> FormattedLongDayOfWeek(DayOfWeek day);
AutoUString<UTF8> FormattedNumber(uint64_t value);
// The US-ASCII text unchanged, as UTF-8.
AutoUString<UTF8> FormattedNumber(const char* text);

}  // namespace UnixPlatform
