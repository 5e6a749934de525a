// SiteSchedule: when a site is gathered automatically: the schedule option
// and the user's and the publisher's repeat in seconds, with the table of
// repeat periods a user can choose from. A plain value inside its Site; main
// thread.
#pragma once

#include <cstdint>

class DataReader;
class DataWriter;

// Which repeat the automatic gather follows (the gather manager gives the
// values their effect).
using ScheduleOption = uint32_t;

class SiteSchedule {
public:
    static constexpr uint32_t cDefaultRepeatSeconds = 86400;
    static constexpr uint32_t cDefaultRepeatIndex = 5;
    static constexpr uint32_t cRepeatSelectionCount = 11;

    ScheduleOption option = 0;
    uint32_t userRepeat = cDefaultRepeatSeconds;
    uint32_t publisherRepeat = cDefaultRepeatSeconds;

    // The seconds of the first row (table order) whose description is a
    // prefix of text, byte for byte ("Hours" is "Hour"); 86400 when none is
    // or text is null.
    static uint32_t GetRepeatSecondsFromDescription(const char* text);
    // The row's seconds; 86400 for an index of 11 or more.
    static uint32_t GetRepeatSecondsFromIndex(unsigned long index);
    // The first row whose seconds are at least the given value; 10 beyond
    // the last row (4838400).
    static uint32_t GetRepeatIndexFromSeconds(unsigned long seconds);
    // The row's description; "Day" for an index of 11 or more.
    static const char* GetRepeatDescriptionFromIndex(unsigned long index);
    static uint32_t GetRepeatSelectionCount() { return cRepeatSelectionCount; }

    // The three u32 fields (option, user repeat, publisher repeat), each
    // big-endian. Read throws what the reader throws when it ends early (the
    // schedule unchanged); Write passes the writer's errors on.
    void Read(DataReader& reader);
    void Write(DataWriter& writer) const;

    friend bool operator==(const SiteSchedule&, const SiteSchedule&) = default;
};
