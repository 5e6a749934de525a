#include "sites/SiteSchedule.h"

#include <cstring>

#include "foundation/bytes/ByteOrder.h"
#include "foundation/streams/DataReader.h"
#include "foundation/streams/DataWriter.h"

namespace {

struct RepeatRow {
    const char* description;
    uint32_t seconds;
};

// The repeat periods offered for a site, shortest first; row 5 is the default.
constexpr RepeatRow cRepeatTable[] = {
    {"Fifteen Minutes", 900}, {"Half Hour", 1800}, {"Hour", 3600},      {"Eight Hours", 28800},
    {"Half Day", 43200},      {"Day", 86400},      {"Two Days", 172800}, {"Week", 604800},
    {"Two Weeks", 1209600},   {"Month", 2419200},  {"Two Months", 4838400},
};
static_assert(std::size(cRepeatTable) == SiteSchedule::cRepeatSelectionCount);
static_assert(cRepeatTable[SiteSchedule::cDefaultRepeatIndex].seconds == SiteSchedule::cDefaultRepeatSeconds);

}  // namespace

uint32_t SiteSchedule::GetRepeatSecondsFromDescription(const char* text) {
    if (!text) return cDefaultRepeatSeconds;
    for (const RepeatRow& row : cRepeatTable) {
        if (std::strncmp(text, row.description, std::strlen(row.description)) == 0) return row.seconds;
    }
    return cDefaultRepeatSeconds;
}

uint32_t SiteSchedule::GetRepeatSecondsFromIndex(unsigned long index) {
    return index < cRepeatSelectionCount ? cRepeatTable[index].seconds : cDefaultRepeatSeconds;
}

uint32_t SiteSchedule::GetRepeatIndexFromSeconds(unsigned long seconds) {
    for (uint32_t i = 0; i < cRepeatSelectionCount; ++i) {
        if (cRepeatTable[i].seconds >= seconds) return i;
    }
    return cRepeatSelectionCount - 1;
}

const char* SiteSchedule::GetRepeatDescriptionFromIndex(unsigned long index) {
    return cRepeatTable[index < cRepeatSelectionCount ? index : cDefaultRepeatIndex].description;
}

void SiteSchedule::Read(DataReader& reader) {
    SiteSchedule read;
    reader >> BigEndian<4>(read.option) >> BigEndian<4>(read.userRepeat) >> BigEndian<4>(read.publisherRepeat);
    *this = read;
}

void SiteSchedule::Write(DataWriter& writer) const {
    writer << BigEndian<4>(option) << BigEndian<4>(userRepeat) << BigEndian<4>(publisherRepeat);
}
