// TimeText: the engine's texts of instants and intervals. An instant is
// written mail-style in the zone it carries ("Sun, 27 Dec 2026 16:23:24
// +0000"); a time text is read back from the same form, the weekday and the
// seconds optional, the month by its first three letters, the zone a
// numeric offset or "GMT"/"UT"/"UTC", and a text without a zone in the zone
// the caller's function gives for an instant. Intervals are written as
// "[-][<n> days, ]hh:mm:ss[.ffffff]". Plain functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace engine {

constexpr int64_t cMicrosecondsPerSecond = 1000000;
constexpr int64_t cSecondsPerDay = 86400;

// Appends the instant (microseconds since 1970, UTC) as seen in the zone
// (seconds east of UTC).
void AppendTime(int64_t microseconds, int32_t zoneOffset, std::string& out);
void AppendInterval(int64_t microseconds, std::string& out);

// The local zone's offset (seconds east of UTC) at an instant (microseconds).
using ZoneAt = int32_t (*)(int64_t microseconds, void* state);

// The instant a time text names, with the zone it was written in; none when
// the text does not read as a time (or lies outside the years 1 to 9999).
struct ReadTime {
    int64_t microseconds;
    int32_t zoneOffset;
};
std::optional<ReadTime> ReadTimeText(const std::string& text, ZoneAt localZone, void* state);

}  // namespace engine
