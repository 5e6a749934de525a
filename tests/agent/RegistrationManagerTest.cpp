#include "agent/RegistrationManager.h"

#include <gtest/gtest.h>

#include "foundation/languages/TextToTime.h"

namespace {

Instant gNow;
Instant FakeNow() { return gNow; }

TEST(RegistrationManagerTest, AnEndTimeExpiresOnceTheServerDateReachesIt) {
    RegistrationManager::SetClockForTesting(&FakeNow);
    gNow = Instant(TextToTime(ConstData("Mon, 15 Jan 2024 10:30:45 +0000")));
    EXPECT_EQ(RegistrationManager::GetApparentServerDate(), gNow);
    struct Row {
        const char* text;
        bool expired;
    };
    const Row rows[] = {
        {"Mon, 15 Jan 2024 10:30:44 +0000", true},
        {"Mon, 15 Jan 2024 10:30:45 +0000", true},   // reached
        {"Mon, 15 Jan 2024 10:30:46 +0000", false},
        {"Mon, 15 Jan 2024 11:30:44 +0100", true},   // the same moment in another zone
        {"not a date", false},                        // never expires anything
        {"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(RegistrationManager::IsExpired(ConstData(row.text)), row.expired);
    }
    RegistrationManager::SetClockForTesting(nullptr);
}

}  // namespace
