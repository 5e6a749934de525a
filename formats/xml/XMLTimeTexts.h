// The XML Schema texts of the agent's time values: xs:duration for
// TimeInterval (days, hours, minutes and seconds with up to six fraction
// digits; no years or months) and xs:date for DateRecord. The UI link writes
// and reads every TimeInterval field of a protocol message with these. Pure
// functions; any thread.
#pragma once

#include "foundation/text/AutoUString.h"
#include "foundation/text/UStringRef.h"
#include "foundation/time/DateRecord.h"
#include "foundation/time/TimeInterval.h"

// "PT0S" for 0; else an optional "-", "P", whole days with "D", then after
// "T" hours with "H", minutes with "M" and seconds with "S", each part only
// when it is not 0; seconds carry "." and exactly six digits when the
// microseconds are not 0 (PT1M30S, PT1.500000S, -PT1S, P1DT0.500000S).
// Every interval has a text, the most negative one included.
AutoUString<UTF8> TimeIntervalToXMLDuration(const TimeInterval& interval);

// The interval of a text in the writer's form: an optional "-", "P", days,
// then "T" and any of hours, minutes and seconds in this order, each at most
// once, a fraction only on the seconds. Throws ExceptionPL with
//   "Could not convert XMLDuration to TimeInterval" for any other text;
//   "Could not convert XMLDuration to TimeInterval due to integer overflow."
//     for a number above 4294967295 or a total beyond the range of a
//     TimeInterval;
//   "Could not convert XMLDuration to TimeInterval: cannot handle more than
//     microsecond precision." for more than six fraction digits.
TimeInterval XMLDurationToTimeInterval(UStringRef<UTF8> text);

// Year zero-filled to four digits (more when it has more), "-", month and
// day zero-filled to two: 2009-03-07.
AutoUString<UTF8> DateRecordToXMLDate(const DateRecord& date);

// The year from bytes 0 to 3, the month from bytes 5 and 6 and the day from
// bytes 8 and 9 of a ten-byte text; the separators are not tested. A field
// that is missing, short or not decimal throws NotANumeral.
DateRecord XMLDateToDateRecord(UStringRef<UTF8> text);
