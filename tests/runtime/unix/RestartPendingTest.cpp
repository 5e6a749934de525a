// The restart-pending record: the boot time written as its ctime text into
// the global option "BootTime" (checked against Python's time.ctime of the
// same seconds in the same zone), and "pending" exactly while the boot time
// is the one recorded. The boot time is injected; 0 stands for a computer
// whose login records hold none (a container).
#include "runtime/unix/RestartPending.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "../TestConfigFile.h"
#include "runtime/BootTimeTexts.h"
#include "support/EnvironmentOverrides.h"
#include "support/TestSupport.h"

namespace {

using testconfig::TestConfigFile;
using testoptions::BootTime;

// A zone of its own, half an hour off, so that a text made in UTC or by a
// fixed offset would not match Python's.
constexpr const char* cZone = "ZIV-5:30";

int64_t gBootSeconds = 0;
int64_t InjectedBootTime() { return gBootSeconds; }

std::vector<std::string> PythonCtime(const std::vector<int64_t>& seconds) {
    std::vector<std::string> args;
    for (int64_t each : seconds) args.push_back(std::to_string(each));
    const testsupport::ProcessResult result = testsupport::RunPython("runtime/boot_time_text.py", args);
    EXPECT_EQ(result.exitCode, 0);
    std::vector<std::string> lines;
    std::istringstream text(result.output);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

class RestartPendingTest : public ::testing::Test {
protected:
    void SetUp() override { gBootSeconds = 0; }

    testsupport::TimeZoneOverride m_zone{cZone};
    UnixPlatform::BootTimeSourceOverride m_source{&InjectedBootTime};
    TestConfigFile m_config;
};

TEST_F(RestartPendingTest, RecordIsTheCtimeTextOfTheBootTime) {
    // Single-digit days (ctime pads them with a blank), a leap day, the
    // zone's date change and the edges of 32-bit time.
    const std::vector<int64_t> seconds = {1700000000, 1709164800, 1704047400, 1, 2147483647, 2147483648, 4102444800};
    const std::vector<std::string> expected = PythonCtime(seconds);
    ASSERT_EQ(expected.size(), seconds.size());
    for (size_t i = 0; i < seconds.size(); ++i) {
        SCOPED_TRACE(seconds[i]);
        gBootSeconds = seconds[i];
        UnixPlatform::SetGlobalRestartPending();
        EXPECT_EQ(expected[i].size(), UnixPlatform::cBootTimeTextLength);
        EXPECT_EQ(BootTime(), expected[i]);
        EXPECT_TRUE(UnixPlatform::IsAnyRestartPending());
    }
}

TEST_F(RestartPendingTest, PendingUntilTheBootTimeChanges) {
    EXPECT_EQ(BootTime(), "<absent>");
    gBootSeconds = 1700000000;
    EXPECT_FALSE(UnixPlatform::IsAnyRestartPending()) << "nothing recorded";

    UnixPlatform::SetRestartPending(ConstData("kind"));
    EXPECT_TRUE(UnixPlatform::IsAnyRestartPending());
    // One record for every kind of restart.
    EXPECT_TRUE(UnixPlatform::IsRestartPending(ConstData("another kind")));
    EXPECT_TRUE(UnixPlatform::IsRestartPending(ConstData()));

    gBootSeconds = 1700000000 + 1;  // booted again
    EXPECT_FALSE(UnixPlatform::IsAnyRestartPending());
    EXPECT_FALSE(UnixPlatform::IsRestartPending(ConstData("kind")));
    gBootSeconds = 0;  // boot time unknown
    EXPECT_FALSE(UnixPlatform::IsAnyRestartPending());
    gBootSeconds = 1700000000;
    EXPECT_TRUE(UnixPlatform::IsAnyRestartPending()) << "the record itself is kept";

    // A new request records the new boot time.
    gBootSeconds = 1800000000;
    UnixPlatform::SetGlobalRestartPending();
    EXPECT_TRUE(UnixPlatform::IsAnyRestartPending());
    gBootSeconds = 1700000000;
    EXPECT_FALSE(UnixPlatform::IsAnyRestartPending());
}

TEST_F(RestartPendingTest, UnknownBootTimeIsNeverPending) {
    gBootSeconds = 1700000000;
    UnixPlatform::SetGlobalRestartPending();
    ASSERT_TRUE(UnixPlatform::IsAnyRestartPending());

    // A request while the boot time is unknown stores the empty text, which
    // matches no boot time read later.
    gBootSeconds = 0;
    UnixPlatform::SetGlobalRestartPending();
    EXPECT_EQ(BootTime(), "");
    EXPECT_FALSE(UnixPlatform::IsAnyRestartPending());
    gBootSeconds = 1700000000;
    EXPECT_FALSE(UnixPlatform::IsAnyRestartPending());
}

TEST_F(RestartPendingTest, StoredTextsComparedOnTheirFirst24Bytes) {
    gBootSeconds = 1700000000;
    const std::string text = PythonCtime({gBootSeconds}).at(0);
    struct Row {
        std::string stored;
        bool pending;
    };
    const Row rows[] = {
        {text, true},
        {text + "\n", true},  // ctime's own line end
        {text + " and more", true},
        {text.substr(0, 23), false},
        {"", false},
        {std::string(text).replace(0, 3, "xxx"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        m_config.Clear();
        m_config.SetGlobalOption("BootTime", row.stored);
        m_config.Write();
        EXPECT_EQ(UnixPlatform::IsAnyRestartPending(), row.pending);
    }
}

}  // namespace
