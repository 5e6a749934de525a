#include "foundation/time/Instant.h"
#include "foundation/time/TimeZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "support/EnvironmentOverrides.h"
#include "support/TestSupport.h"

namespace {

constexpr int64_t cSecond = 1000000;

// Sets TZ for one test and puts the old value back afterwards.
class TimeZoneSetting : public ::testing::Test {
protected:
    static void Use(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }
    // The C library's own offset of the moment.
    static int32_t LibraryOffset(time_t moment) {
        std::tm local{};
        localtime_r(&moment, &local);
        return static_cast<int32_t>(local.tm_gmtoff);
    }

private:
    testsupport::TimeZoneOverride m_zone;
};

// Every quarter hour of 2024 (when all these zones change on quarter-hour
// boundaries) and the second before it, from the last day of 2023 to the
// first of 2025, so both sides of every change and of both new years are met.
TEST_F(TimeZoneSetting, LocalFollowsTheLibraryAcrossSummerTimeChanges) {
    const char* zones[] = {
        "UTC0",
        "EST5EDT,M3.2.0,M11.1.0",
        "CET-1CEST,M3.5.0,M10.5.0/3",
        "AEST-10AEDT,M10.1.0,M4.1.0/3",
        "<+0530>-5:30",
        "<-0330>3:30<-0230>,M3.2.0,M11.1.0",
        "<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45",
        "<+14>-14",
        "<-12>12",
        "America/New_York",
        "Europe/Berlin",
        "Australia/Lord_Howe",
    };
    const time_t cFirst = 1703980800;  // 2023-12-31 00:00:00 UTC
    const time_t cLast = 1735776000;   // 2025-01-02 00:00:00 UTC
    const time_t cStep = 15 * 60;
    for (const char* zone : zones) {
        SCOPED_TRACE(zone);
        if (zone[0] != '<' && std::string(zone).find('/') != std::string::npos &&
            !testsupport::PathExists(std::string("/usr/share/zoneinfo/") + zone)) {
            continue;  // the zone files are not installed
        }
        Use(zone);
        uint32_t mismatches = 0;
        for (time_t t = cFirst; t <= cLast; t += cStep) {
            for (time_t moment : {t - 1, t}) {
                int32_t ours = TimeZone::Local(Instant(moment * cSecond)).Offset();
                int32_t library = LibraryOffset(moment);
                if (ours != library && ++mismatches <= 3) {
                    ADD_FAILURE() << "at " << moment << ": " << ours << " against " << library;
                }
            }
        }
        EXPECT_EQ(mismatches, 0u);
        EXPECT_EQ(TimeZone::Local().Offset(), LibraryOffset(time(nullptr)));
    }
}

TEST_F(TimeZoneSetting, KnownOffsets) {
    Use("EST5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(TimeZone::Local(Instant(1710053999 * cSecond)).Offset(), -5 * 3600);  // 2024-03-10 01:59:59 EST
    EXPECT_EQ(TimeZone::Local(Instant(1710054000 * cSecond)).Offset(), -4 * 3600);  // 03:00:00 EDT
    Use("<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45");
    EXPECT_EQ(TimeZone::Local(Instant(1704067200 * cSecond)).Offset(), 13 * 3600 + 45 * 60);  // new year, summer
    Use("<-12>12");
    EXPECT_EQ(TimeZone::Local(Instant(1704067200 * cSecond)).Offset(), -12 * 3600);  // local date still 2023
}

// After TZ changes without tzset, RefreshTimeZoneInfo makes the library read
// it again.
TEST_F(TimeZoneSetting, RefreshReadsTheZoneAgain) {
    Use("<+03>-3");
    EXPECT_EQ(TimeZone::Local().Offset(), 3 * 3600);
    setenv("TZ", "<-07>7", 1);
    RefreshTimeZoneInfo();
    EXPECT_EQ(TimeZone::Local().Offset(), -7 * 3600);
}

}  // namespace
