#include "notifyui/text/FormattedDates.h"

#include "foundation/bytes/AsciiNumeral.h"
#include "foundation/time/TimeObject.h"
#include "foundation/time/TimeZone.h"
#include "notifyui/text/UFormat.h"

namespace {

AutoUString<UTF8> FromAscii(ConstData text) { return MakeUString<UTF8>(text.Start(), text.End()); }

AutoUString<UTF8> DayName(ConstData name) {
    if (name.Length() == 0) return FromAscii("???");
    return FromAscii(name);
}

}  // namespace

namespace UnixPlatform {

AutoUString<UTF8> FormattedLocalTime(Instant instant) {
    // The offset of that moment, not of now: a deadline across a summer-time
    // change would otherwise read an hour off.
    const TimeObject local(instant, TimeZone::Local(instant));
    const AutoUString<UTF8> date = FormattedDateRecord(local.date);
    const AutoUString<UTF8> time = FormattedTimeOfDay(local.time);
    return MakeUString(AppendArgument(AppendArgument(UFormat("{date} {time}"), date), time));
}

AutoUString<UTF8> FormattedDateRecord(const DateRecord& date) { return FromAscii(DateToText(date)); }

AutoUString<UTF8> FormattedTimeOfDay(const TimeOfDay& time) { return FromAscii(TimeOfDayToText(time)); }

AutoUString<UTF8> FormattedShortDayOfWeek(DayOfWeek day) { return DayName(DayOfWeekToText(day)); }

AutoUString<UTF8> FormattedLongDayOfWeek(DayOfWeek day) { return DayName(FullNameOfDayOfWeek(day)); }

AutoUString<UTF8> FormattedNumber(uint64_t value) { return FromAscii(MakeAsciiDecimalNumeral64(value)); }

AutoUString<UTF8> FormattedNumber(const char* text) { return FromAscii(ConstData(text)); }

}  // namespace UnixPlatform
