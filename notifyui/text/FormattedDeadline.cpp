#include "notifyui/text/FormattedDeadline.h"

#include "notifyui/text/FormattedDates.h"
#include "notifyui/text/UFormat.h"

namespace {

constexpr int64_t cSecond = TimeInterval::cMicrosecondsPerSecond;
constexpr int64_t cMinute = 60 * cSecond;
constexpr int64_t cHour = 60 * cMinute;
constexpr int64_t cDay = 24 * cHour;
// Below this the minutes alone say too little: "Now", or minutes and seconds.
constexpr int64_t cCoarseFloor = 5 * cMinute;

// "1 <unit>" for 1, else the plural text with the count.
AutoUString<UTF8> Counted(int64_t count, const char* one, const char* many) {
    if (count == 1) return MakeUString(UFormat(one));
    const AutoUString<UTF8> number = UnixPlatform::FormattedNumber(static_cast<uint64_t>(count));
    return MakeUString(AppendArgument(UFormat(many), number));
}

AutoUString<UTF8> MinutesAndSeconds(int64_t remaining) {
    const int64_t minutes = remaining / cMinute;
    const int64_t seconds = (remaining - minutes * cMinute) / cSecond;
    if (minutes == 0) return Counted(seconds, "1 second", "{seconds} seconds");
    const AutoUString<UTF8> secondsText = UnixPlatform::FormattedNumber(static_cast<uint64_t>(seconds));
    if (minutes == 1) {
        if (seconds == 1) return MakeUString(UFormat("1 minute, 1 second"));
        return MakeUString(AppendArgument(UFormat("1 minute, {seconds} seconds"), secondsText));
    }
    const AutoUString<UTF8> minutesText = UnixPlatform::FormattedNumber(static_cast<uint64_t>(minutes));
    if (seconds == 1) return MakeUString(AppendArgument(UFormat("{minutes} minutes, 1 second"), minutesText));
    return MakeUString(
        AppendArgument(AppendArgument(UFormat("{minutes} minutes, {seconds} seconds"), minutesText), secondsText));
}

// The time left, without "from now"; r >= 0 and not "Now".
AutoUString<UTF8> Left(int64_t remaining) {
    if (remaining >= cDay) return Counted(remaining / cDay, "1 day", "{days} days");
    if (remaining >= cHour) return Counted(remaining / cHour, "1 hour", "{hours} hours");
    if (remaining >= cCoarseFloor) return Counted(remaining / cMinute, "1 minute", "{minutes} minutes");
    return MinutesAndSeconds(remaining);
}

}  // namespace

AutoUString<UTF8> FormattedDeadline(TimeInterval interval, bool precise, bool fromNow) {
    const int64_t remaining = interval.Microseconds();
    if (remaining < 0) {
        if (!precise) return MakeUString(UFormat("Overdue"));
        return MakeUString(UFormat(fromNow ? "Running..." : "0 seconds"));
    }
    if (remaining < cCoarseFloor && !precise) return MakeUString(UFormat("Now"));
    AutoUString<UTF8> left = Left(remaining);
    if (!fromNow) return left;
    return MakeUString(AppendArgument(UFormat("{time} from now"), left));
}

AutoUString<UTF8> FormattedDeadline(Instant deadline, Instant now, bool precise, bool fromNow) {
    return FormattedDeadline(deadline - now, precise, fromNow);
}
