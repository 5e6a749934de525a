// The mail-style date and time readers against the writers: whatever a
// reader takes, written and read again, gives the same fields (date, time of
// day and zone, not only the same moment).
#include <cstdint>
#include <cstdlib>

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/languages/TextToTime.h"
#include "foundation/time/TimeObject.h"

namespace {

bool Same(const DateRecord& a, const DateRecord& b) {
    return a.day == b.day && a.month == b.month && a.year == b.year;
}

bool Same(const TimeOfDay& a, const TimeOfDay& b) {
    return a.hour == b.hour && a.minute == b.minute && a.second == b.second;
}

void Check(bool ok) {
    if (!ok) std::abort();
}

// Runs one reader; a refused text is a valid outcome.
template <typename Read>
void Try(Read read) {
    try {
        read();
    } catch (const DebuggableException&) {
        // ParsingFailure, StackFull, NoSuchDate and their kin: refused text.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) return 0;
    const ConstData text(data, static_cast<uint32_t>(size));
    Try([&] {
        const TimeObject time = TextToTime(text, TimeZone(0));
        const TimeObject back = TextToTime(TimeToText(time));
        Check(Same(back.date, time.date) && Same(back.time, time.time) && back.zone == time.zone);
    });
    Try([&] {
        const TimeObject time = TextToTime(text);
        const TimeObject back = TextToTime(TimeToText(time));
        Check(Same(back.date, time.date) && Same(back.time, time.time) && back.zone == time.zone);
    });
    Try([&] {
        const ZonedTimeOfDay time = TextToZonedTimeOfDay(text);
        const ZonedTimeOfDay back = TextToZonedTimeOfDay(ZonedTimeOfDayToText(time));
        Check(Same(back.time, time.time) && back.zone == time.zone);
    });
    Try([&] {
        const DateRecord date = TextToDate(text);
        Check(Same(TextToDate(DateToText(date)), date));
    });
    Try([&] {
        const TimeOfDay time = TextToTimeOfDay(text);
        Check(Same(TextToTimeOfDay(TimeOfDayToText(time)), time));
    });
    return 0;
}
