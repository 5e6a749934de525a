// Readers of mail-style date and time texts ('Mon, 15 Jan 2024 10:30:45
// +0100'): a full date and time, a date, a time of day, a time of day with a
// zone. Letters are case-blind; a two-digit year is of the 1900s; numeric
// zones have four digits after their sign, hours then minutes below 60
// (others are outside the language); a military zone letter is
// accepted but names no zone. Each call is independent; any thread.
//
// Throws ParsingFailure for text outside the language, StackFull when more
// than 6 numbers wait for a reduction, and the exceptions below.
#pragma once

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/time/TimeObject.h"

ZIV_EXCEPTION_CLASS(NoSuchDate, DebuggableException);
ZIV_EXCEPTION_CLASS(NoSuchTimeOfDay, DebuggableException);
ZIV_EXCEPTION_CLASS(WrongDayOfWeek, DebuggableException);
ZIV_EXCEPTION_CLASS(NoTimeZone, DebuggableException);

// Throws NoTimeZone when the text names no zone.
TimeObject TextToTime(ConstData text);
// A text without a zone is civil time in the given zone; a text with one is
// the same moment put into the given zone.
TimeObject TextToTime(ConstData text, TimeZone zone);
DateRecord TextToDate(ConstData text);
TimeOfDay TextToTimeOfDay(ConstData text);
// Throws NoTimeZone when the text names no zone.
ZonedTimeOfDay TextToZonedTimeOfDay(ConstData text);
// As TextToTime with a zone; the time of day wraps within the day.
ZonedTimeOfDay TextToZonedTimeOfDay(ConstData text, TimeZone zone);
