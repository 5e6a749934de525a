/*
 * Turns the quiet settings into a start and end instant for today and holds the calling thread
 * while the clock is between them. Text is split into fields, each field is checked as a number,
 * and the window is computed from local midnight. The window is computed once per call, so
 * settings changed during the wait do not move its end.
 */
#include "agent/QuietWindow.h"

#include <memory>

#include "actions/downloads/ClientDownloadManager.h"
#include "actions/lifecycle/ActionManager.h"
#include "foundation/bytes/Numeral.h"
#include "foundation/time/TimeObject.h"
#include "runtime/control/ControlManager.h"
#include "runtime/options/OptionsManager.h"
#include "uilink/UIConnect.h"
#include "uilink/UIEndQuietModeData.h"
#include "uilink/UIStartQuietModeData.h"

namespace {

constexpr uint32_t cLastHour = 23;
constexpr uint32_t cLastMinute = 59;
// The window is looked at again this often while the main thread waits in it.
constexpr int cQuietSleepMilliseconds = 60000;

// The text from at up to the next ':' or the end; at moves past it.
ConstData FieldUpToColon(ConstData text, uint32_t& at) {
    const uint32_t first = at;
    while (at < text.Length() && text[at] != ':') ++at;
    // For "07:30" the first call gives "07" and leaves at on the colon, index 2; the caller steps
    // to 3 and the second call gives "30".
    return text.Sub(first, at);
}

// A part of at least one character, all digits, at most limit.
bool ReadPart(ConstData part, uint32_t limit, uint32_t& value) {
    uint64_t number = 0;
    // The limit is tested on the 64-bit number, before the narrowing cast could cut a large value
    // down to a valid one.
    if (part.Length() == 0 || !ConstDataToUint64(part, number) || number > limit) return false;
    value = static_cast<uint32_t>(number);
    return true;
}

}  // namespace

bool ReadQuietStartTime(ConstData text, QuietStartTime& start) {
    uint32_t at = 0;
    const ConstData hours = FieldUpToColon(text, at);
    // Without a colon at is already at the end, the minutes come out empty, and ReadPart refuses
    // them.
    if (at < text.Length()) ++at;
    const ConstData minutes = FieldUpToColon(text, at);
    QuietStartTime read;
    if (!ReadPart(hours, cLastHour, read.hour) || !ReadPart(minutes, cLastMinute, read.minute)) return false;
    start = read;
    return true;
}

bool TodaysQuietWindow(ConstData startText, uint32_t seconds, Instant now, TimeZone zone, QuietWindow& window) {
    QuietStartTime startTime;
    if (!ReadQuietStartTime(startText, startTime)) return false;
    if (seconds < 1 || seconds > cMaxQuietSeconds) return false;
    TimeObject today(now, zone);
    today.time = TimeOfDay{0, 0, 0};
    const Instant midnight(today);
    const Instant start = midnight + TimeInterval::Seconds(startTime.hour * 3600 + startTime.minute * 60);
    const Instant nextMidnight = midnight + TimeInterval::Seconds(TimeOfDay::cSecondsPerDay);
    Instant end = start + TimeInterval::Seconds(seconds);
    // With "22:30" and 7200 seconds the start is 81000 seconds after midnight and the end would be
    // 88200; the cut at 86400 leaves 5400 seconds.
    if (end > nextMidnight) end = nextMidnight;
    window = QuietWindow{start, end};
    return true;
}

void EnforceQuietWindow() {
    if (ActionManager::The().IsActiveAction()) return;
    const OptionsManager& options = OptionsManager::The();
    if (!options.GetQuietEnable()) return;
    const Stringy startText = options.GetQuietStartTime();
    if (startText.IsEmpty()) return;
    Instant now = Instant::Now();
    QuietWindow window;
    if (!TodaysQuietWindow(startText.AsConstData(), options.GetQuietSeconds(), now, TimeZone::Local(now), window))
        return;
    if (!window.Contains(now)) return;

    ClientDownloadManager::The().Pause();
    WriteToIOMan(std::make_unique<UIStartQuietModeData>(window.start, window.end));
    while (window.Contains(now)) {
        // Run control's sleep: a stop ends it early, a command does not.
        ControlManager::The().Sleep(cQuietSleepMilliseconds, false);
        // Leaves the loop, not the function, so the end message below is sent after a stop too and
        // matches the start message.
        if (ControlManager::The().GetStopRequest()) break;
        now = Instant::Now();
    }
    WriteToIOMan(std::make_unique<UIEndQuietModeData>());
}
