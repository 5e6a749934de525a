// Whether the registration server is old enough that the relay needs every
// query field introduced by "?": read from the stored server version.
#include "agent/RegistrationManager.h"

#include <gtest/gtest.h>

#include "runtime/ClientConfigurationFixture.h"
#include "runtime/options/OptionsManager.h"

namespace {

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

}  // namespace
