// The quiet-mode notice driven in process on an Xvfb server of its own (the
// dialog driver), and through the real ZIVClientUI with the fake agent
// (dialog_agent.py: QuietModeStart and QuietModeEnd documents, OK clicked
// by xdotool, a screenshot kept in build/.../tests/notifyui-screenshots).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

#include <X11/Xaw/Command.h>
#include <X11/Xaw/Label.h>

#include "../DialogDriver.h"
#include "../DialogTestSupport.h"
#include "foundation/time/Instant.h"
#include "notifyui/dialogs/QuietModeDialog.h"
#include "support/EnvironmentOverrides.h"

namespace {

constexpr const char* cTitle = "Not Currently Available";
constexpr int64_t cSecond = TimeInterval::cMicrosecondsPerSecond;
constexpr int64_t cStart = 1700000000;

// A zone half an hour off the hour, so that a time of day taken in UTC
// shows.
constexpr const char* cZone = "Asia/Kolkata";

// "HH:MM:SS" of the moments in the zone, from Python.
std::vector<std::string> LocalTimesOfDay(std::initializer_list<int64_t> seconds) {
    std::vector<std::string> arguments{cZone};
    for (const int64_t s : seconds) arguments.push_back(std::to_string(s));
    const testsupport::ProcessResult python = testsupport::RunPython("notifyui/local_times.py", arguments);
    std::vector<std::string> times;
    std::istringstream lines(python.output);
    for (std::string line; std::getline(lines, line);) times.push_back(line.substr(line.rfind(' ') + 1));
    return times;
}

class QuietModeDialogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(driver.Ready()) << "Xvfb or the display did not start"; }

    Widget Part(const char* name) const { return DialogDriver::Find(driver.ShellTitled(cTitle), name); }

    ClientUIStateScope state;
    DialogDriver driver;
};

TEST_F(QuietModeDialogTest, TheNoticeNamesTheWindowWithOKCentredUnderIt) {
    const testsupport::TimeZoneOverride zone(cZone);
    ShowQuietModeDialog(Instant(cStart * cSecond), Instant((cStart + 5400) * cSecond));
    ExpectDialogShell(driver.ShellTitled(cTitle));
    Widget label = Part("form.staticlabel");
    Widget ok = Part("form.ok");
    ASSERT_TRUE(label && ok);
    EXPECT_EQ(XtClass(label), labelWidgetClass);
    EXPECT_EQ(XtClass(ok), commandWidgetClass);
    EXPECT_EQ(DialogDriver::BorderWidth(label), 0);
    const std::vector<std::string> times = LocalTimesOfDay({cStart, cStart + 5400});
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(DialogDriver::Label(label),
              "Your administrator has disabled this feature between " + times[0] + " and " + times[1] + ".");
    EXPECT_EQ(DialogDriver::Label(ok), "OK");
    EXPECT_EQ(FromVert(ok), label);
    const int centred = (DialogDriver::Width(label) - DialogDriver::Width(ok)) / 2 + DialogDriver::BorderWidth(label);
    EXPECT_EQ(DialogDriver::HorizDistance(ok), centred);
}

TEST_F(QuietModeDialogTest, ASecondStartKeepsTheFirstWindowAndOKQueuesQuietNoticeClosed) {
    ShowQuietModeDialog(Instant(cStart * cSecond), Instant((cStart + 60) * cSecond));
    const std::string first = DialogDriver::Label(Part("form.staticlabel"));
    ShowQuietModeDialog(Instant((cStart + 7200) * cSecond), Instant((cStart + 9000) * cSecond));
    driver.Settle();
    EXPECT_EQ(driver.Shells().size(), 1u);
    EXPECT_EQ(DialogDriver::Label(Part("form.staticlabel")), first);
    DialogDriver::Press(Part("form.ok"));
    driver.Settle();
    EXPECT_EQ(driver.ShellTitled(cTitle), nullptr);
    const std::vector<UICommand> commands = DialogDriver::TakeCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].m_type, UICommandType::QuietNoticeClosed);
    EXPECT_EQ(commands[0].m_actionID, 0u);
    RemoveQuietModeDialog();  // not shown: nothing
    EXPECT_TRUE(DialogDriver::TakeCommands().empty());
}

// The real program: the notice at QuietModeStart while the request dialog
// is up, a second start changing nothing, gone at QuietModeEnd, and OK by
// xdotool.
TEST(QuietModeDialogProgram, ScenarioWithTheFakeAgent) {
    const std::string artefacts = RunDialogScenarios({"quiet-mode"});
    EXPECT_TRUE(std::filesystem::file_size(artefacts + "/quiet-mode.png") > 0);
}

}  // namespace
