// The daily quiet window: a period of the local day, set by the quiet-mode
// settings, during which the main thread waits (no registration, evaluation,
// reports, actions or commands) while the I/O manager thread and the UI keep
// running. The start-time reader and the window's computation are plain
// functions of their inputs; EnforceQuietWindow applies them to the settings
// and the process's clock (Instant::Now, run control's Sleep). Main thread
// only.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/time/Instant.h"
#include "foundation/time/TimeZone.h"

// The longest window: 20 hours.
constexpr uint32_t cMaxQuietSeconds = 72000;

struct QuietStartTime {
    uint32_t hour = 0;
    uint32_t minute = 0;
};

// Reads the start setting's text: hours up to the first ':' (or the end),
// then after that ':' the minutes up to a second ':' (or the end); whatever
// follows a second ':' is ignored. Each part has at least one character, all
// of them digits, hours at most 23 and minutes at most 59. False (start
// unchanged) for anything else: "7", "24:00", "12:60", "1a:00", "" and ":30".
bool ReadQuietStartTime(ConstData text, QuietStartTime& start);

struct QuietWindow {
    Instant start;
    Instant end;
    bool Contains(Instant now) const { return start <= now && now < end; }
};

// Today's window as seen at now in zone: from the start time of now's local
// date for seconds (1 to cMaxQuietSeconds), cut at the following midnight so
// that it never runs into the next day (where a fresh look finds the new
// day's window not begun). False when the text does not read or the length
// is out of range.
bool TodaysQuietWindow(ConstData startText, uint32_t seconds, Instant now, TimeZone zone, QuietWindow& window);

// When quiet mode is enabled, no action runs and now lies inside today's
// window: pauses the client download manager, tells the I/O manager the
// window (UIStartQuietModeData), sleeps a minute at a time until the window
// ends or a stop is requested, then tells it the end (UIEndQuietModeData).
// Returns at once otherwise.
void EnforceQuietWindow();
