// The quiet start-time reader and the day's window on arbitrary bytes: a
// text that reads gives an hour and minute in range that read the same when
// written back as "H:M", and its window for any moment, zone and length lies
// on one local day and never before the moment's local midnight.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "agent/QuietWindow.h"
#include "foundation/bytes/ConstData.h"

namespace {

constexpr int64_t cSecond = 1000000;
constexpr int64_t cDay = 86400;

uint64_t Take(const uint8_t*& data, size_t& size, uint32_t bytes) {
    uint64_t value = 0;
    for (uint32_t i = 0; i < bytes && size > 0; ++i, ++data, --size) value = value << 8 | *data;
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    // A moment within about ±300 years, a zone within ±18 hours, a length.
    const int64_t now = static_cast<int64_t>(Take(data, size, 5) % (20000000000LL)) - 10000000000LL;
    const int32_t offset = static_cast<int32_t>(Take(data, size, 3) % (2 * 18 * 3600 + 1)) - 18 * 3600;
    const uint32_t seconds = static_cast<uint32_t>(Take(data, size, 3) % 80000);
    const ConstData text(data, static_cast<uint32_t>(size));

    QuietStartTime start;
    const bool reads = ReadQuietStartTime(text, start);
    if (reads) {
        if (start.hour > 23 || start.minute > 59) abort();
        const std::string again = std::to_string(start.hour) + ":" + std::to_string(start.minute);
        QuietStartTime reread;
        if (!ReadQuietStartTime(ConstData(again), reread) || reread.hour != start.hour ||
            reread.minute != start.minute)
            abort();
    }

    QuietWindow window;
    const bool opened = TodaysQuietWindow(text, seconds, Instant(now * cSecond), TimeZone(offset), window);
    if (opened != (reads && seconds >= 1 && seconds <= cMaxQuietSeconds)) abort();
    if (!opened) return 0;
    // Floor of the local day, also for moments before 1970.
    const int64_t local = now + offset;
    const int64_t midnight = (local >= 0 ? local / cDay : -((-local + cDay - 1) / cDay)) * cDay - offset;
    const int64_t startSecond = midnight + start.hour * 3600 + start.minute * 60;
    if (window.start != Instant(startSecond * cSecond)) abort();
    if (!(window.start < window.end) || window.end > Instant((midnight + cDay) * cSecond)) abort();
    if (window.end - window.start > TimeInterval::Seconds(seconds)) abort();
    return 0;
}
