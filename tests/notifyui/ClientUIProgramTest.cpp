// ZIVClientUI itself under Xvfb, driven by the fake agent (fake_agent.py):
// the start-up handshake, the hidden window, every way the program ends and
// the request dialog clicked by xdotool, each scenario on a server and in a
// folder of its own. The dialog's screenshot is kept in the build's
// tests/artefacts folder.
#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"

namespace {

// One suite per scenario: each waits on a real program and X server, so
// CTest runs them side by side rather than one after another.
class ClientUIProgram : public testing::TestWithParam<const char*> {};

TEST_P(ClientUIProgram, ScenarioWithTheFakeAgent) {
    const char* scenario = GetParam();
    testsupport::TempDir work;
    const std::string command = testsupport::ShellQuote(ZIV_NOTIFYUI_PYTHON) + " " +
                                testsupport::ShellQuote(ZIV_TEST_SOURCE_DIR "/notifyui/fake_agent.py") + " " +
                                testsupport::ShellQuote(ZIV_CLIENT_UI) + " " + scenario + " " +
                                testsupport::ShellQuote(work.Path());
    const testsupport::ProcessResult result = testsupport::RunCommand(command);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "ok\n");
    // The dialog's screenshot outlives the scenario's folder.
    const std::string picture = work / "ActionRequestDialog.png";
    if (testsupport::PathExists(picture)) {
        testsupport::RunCommand("mkdir -p " + testsupport::ShellQuote(ZIV_TEST_BINARY_DIR "/artefacts") +
                                " && cp " + testsupport::ShellQuote(picture) + " " +
                                testsupport::ShellQuote(ZIV_TEST_BINARY_DIR "/artefacts/"));
    }
}

// ReadyForData first, no X client before InitializationInfo, hidden window, exit 0
INSTANTIATE_TEST_SUITE_P(Startup, ClientUIProgram, testing::Values("startup"));
// the agent closes its end while the program waits: 0
INSTANTIATE_TEST_SUITE_P(CloseBeforeInit, ClientUIProgram, testing::Values("close-before-init"));
// the display cannot be opened: -1, seen as 255
INSTANTIATE_TEST_SUITE_P(NoDisplay, ClientUIProgram, testing::Values("no-display"));
// the X server goes away: 0
INSTANTIATE_TEST_SUITE_P(ServerLost, ClientUIProgram, testing::Values("server-lost"));
// a frame of 0x200001 bytes ends the link: 0
INSTANTIATE_TEST_SUITE_P(LongFrame, ClientUIProgram, testing::Values("long-frame"));
// WM_DELETE_WINDOW where a resource binds SystemMenuClose: 0
INSTANTIATE_TEST_SUITE_P(SystemMenuClose, ClientUIProgram, testing::Values("system-menu-close"));
// the request dialog found by its title, a screenshot, rows and buttons clicked
INSTANTIATE_TEST_SUITE_P(RequestDialog, ClientUIProgram, testing::Values("request-dialog"));

}  // namespace
