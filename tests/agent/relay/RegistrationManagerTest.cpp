#include "agent/relay/RegistrationManager.h"

#include <gtest/gtest.h>

#include "foundation/languages/TextToTime.h"
#include "runtime/ClientConfigurationFixture.h"
#include "reporting/ReportingHooks.h"
#include "agent/ReportingHooks.h"
#include "runtime/options/OptionsManager.h"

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

class ServerNeedsBrokenUrls : public testconfig::EmptyClientFileTest {};

TEST_F(ServerNeedsBrokenUrls, OnlyAServerBelowSixIsOld) {
    EXPECT_FALSE(RegistrationManager::ServerNeedsBrokenUrls()) << "no version stored: not taken for old";
    struct Row {
        const char* version;
        bool broken;
    } rows[] = {
        {"5.1.2.3", true}, {"0.9", true},   {"6.0.0.165", false}, {"6", false}, {"10.0", false},
        {"60", false},     {"", false},     {"x5", false},        {"5", true},  {"99999999999999999999", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version);
        OptionsManager::The().SetRegistrationServerVersionString(Stringy(row.version));
        EXPECT_EQ(row.broken, RegistrationManager::ServerNeedsBrokenUrls());
    }
}

class ServerCompatibility : public testconfig::EmptyClientFileTest {};

// The thresholds differ in kind (at least, above), so each is checked on
// both sides of its own version and on versions given with fewer parts.
TEST_F(ServerCompatibility, EachAnswerTurnsAtItsOwnVersion) {
    struct Row {
        const char* version;
        bool encryption;
        bool upload;
        bool activations;
    } rows[] = {
        {"", false, false, false},  // none stored reads as 0.0.0.0
        {"4.1.3.3", false, false, false},
        {"4.1.3.4", false, true, false},
        {"6.0.0.164", false, true, false},
        {"6.0.0.165", false, true, true},
        {"7.1.0.99", false, true, true},
        {"7.1.1.0", true, true, true},
        {"7.1", true, true, true},  // parts not given take no part
        {"10,0,0,1", true, true, true},
        {"7.1.x", false, false, false},  // unreadable: 0.0.0.0
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version);
        OptionsManager::The().SetRegistrationServerVersionString(Stringy(row.version));
        EXPECT_EQ(row.encryption, RegistrationManager::IsEncryptionCompatible());
        EXPECT_EQ(row.upload, RegistrationManager::IsUploadCompatible());
        EXPECT_EQ(row.activations, RegistrationManager::IsActivationsCompatible());
    }
}

TEST_F(ServerCompatibility, ReportingAsksTheRegistrationManagerOnceInstalled) {
    ReportingHooksOverride hooks;
    OptionsManager::The().SetRegistrationServerVersionString(Stringy("8.0.0.0"));
    EXPECT_FALSE(ReportingHooks::The().IsEncryptionCompatible()) << "before start-up: not compatible";
    InstallReportingHooks();
    EXPECT_TRUE(ReportingHooks::The().IsEncryptionCompatible());
    OptionsManager::The().SetRegistrationServerVersionString(Stringy("7.0"));
    EXPECT_FALSE(ReportingHooks::The().IsEncryptionCompatible());
}

}  // namespace
