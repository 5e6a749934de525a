#include "foundation/time/TimeZone.h"

#include <ctime>

#include "foundation/bytes/CutToCapacity.h"
#include "foundation/time/Instant.h"
#include "foundation/bytes/Numeral.h"

namespace {

// The offset of local time A from UTC time B of the same moment, from the
// broken-down forms alone: the days between them (years counted from 1900
// with their leap days), then hours, minutes and seconds.
int32_t Difference(const std::tm& a, const std::tm& b) {
    long ay = a.tm_year + 1899L;
    long by = b.tm_year + 1899L;
    long days = (a.tm_yday - b.tm_yday) + (ay / 4 - by / 4) - (ay / 100 - by / 100) +
                ((ay / 100) / 4 - (by / 100) / 4) + (a.tm_year - b.tm_year) * 365L;
    long hours = days * 24 + (a.tm_hour - b.tm_hour);
    long minutes = hours * 60 + (a.tm_min - b.tm_min);
    return static_cast<int32_t>(minutes * 60 + (a.tm_sec - b.tm_sec));
}

TimeZone LocalAt(std::time_t moment) {
    std::tm local{};
    std::tm utc{};
    if (!localtime_r(&moment, &local) || !gmtime_r(&moment, &utc)) return TimeZone();
    return TimeZone(Difference(local, utc));
}

}  // namespace

TimeZone TimeZone::Local() { return LocalAt(std::time(nullptr)); }

TimeZone TimeZone::Local(Instant moment) { return LocalAt(static_cast<std::time_t>(moment.WholeSeconds())); }

void RefreshTimeZoneInfo() {
    // localtime (unlike localtime_r) is required to behave as if tzset were
    // called, so the library reads TZ and the zone files again.
    std::time_t now = std::time(nullptr);
    (void)std::localtime(&now);
}

Buffer& operator<<(Buffer& out, TimeZone zone) {
    const uint32_t cDigits = 2;
    int64_t offset = zone.Offset();
    out << byte(offset >= 0 ? '+' : '-');
    uint64_t minutes = static_cast<uint64_t>(offset >= 0 ? offset : -offset) / 60;
    out << ConstData(Numeral(static_cast<unsigned long long>(minutes / 60)).PadTo(cDigits));
    return out << ConstData(Numeral(static_cast<unsigned long long>(minutes % 60)).PadTo(cDigits));
}

USAsciiStringOfCapacity<5> TimeZoneToText(TimeZone zone) { return CutToCapacity<5>(zone); }
