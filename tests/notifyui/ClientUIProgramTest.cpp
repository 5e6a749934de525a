// ZIVClientUI itself under Xvfb, driven by the fake agent (fake_agent.py):
// the start-up handshake, the hidden window, every way the program ends and
// the request dialog clicked by xdotool, each scenario on a server and in a
// folder of its own. The dialog's screenshot is kept in the build's
// tests/artefacts folder.
#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"

namespace {

TEST(ClientUIProgram, ScenariosWithTheFakeAgent) {
    const char* scenarios[] = {
        "startup",            // ReadyForData first, no X client before InitializationInfo, hidden window, exit 0
        "close-before-init",  // the agent closes its end while the program waits: 0
        "no-display",         // the display cannot be opened: -1, seen as 255
        "server-lost",        // the X server goes away: 0
        "long-frame",         // a frame of 0x200001 bytes ends the link: 0
        "system-menu-close",  // WM_DELETE_WINDOW where a resource binds SystemMenuClose: 0
        "request-dialog",     // the request dialog found by its title, a screenshot, rows and buttons clicked
    };
    for (const char* scenario : scenarios) {
        SCOPED_TRACE(scenario);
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
}

}  // namespace
