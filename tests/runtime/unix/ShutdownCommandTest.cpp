// The platform's restart and shutdown command: the Linux command lines, and
// the real runner's answer for programs that succeed, fail, cannot start or
// are killed (children that are not the shutdown program).
#include "runtime/unix/ShutdownCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using UnixPlatform::ShutdownCalls;
using UnixPlatform::ShutdownKind;

std::vector<std::string> gAsked;
int Recorder(const std::vector<std::string>& arguments) {
    gAsked = arguments;
    return 7;
}

TEST(ShutdownCommand, TheLinuxCommandLines) {
    EXPECT_STREQ(UnixPlatform::ShutdownCommandLine(ShutdownKind::Restart), "/usr/sbin/shutdown -r now");
    EXPECT_STREQ(UnixPlatform::ShutdownCommandLine(ShutdownKind::Shutdown), "/usr/sbin/shutdown -h now");
    UnixPlatform::ShutdownCallsOverride calls;
    calls.Calls().Run = &Recorder;
    EXPECT_EQ(UnixPlatform::RunShutdownCommand(ShutdownKind::Restart), 7);
    EXPECT_EQ(gAsked, (std::vector<std::string>{"/usr/sbin/shutdown", "-r", "now"}));
    EXPECT_EQ(UnixPlatform::RunShutdownCommand(ShutdownKind::Shutdown), 7);
    EXPECT_EQ(gAsked, (std::vector<std::string>{"/usr/sbin/shutdown", "-h", "now"}));
}

TEST(ShutdownCommand, TheRealRunnerGivesTheExitStatus) {
    struct Row {
        std::vector<std::string> arguments;
        int status;
    };
    const Row rows[] = {
        {{"/bin/sh", "-c", "exit 0"}, 0},
        {{"/bin/sh", "-c", "exit 3"}, 3},
        {{"/nonexistent/shutdown", "-r", "now"}, UnixPlatform::cShutdownCommandNotRun},
        {{"/bin/sh", "-c", "kill -9 $$"}, UnixPlatform::cShutdownCommandNotRun},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.back());
        EXPECT_EQ(ShutdownCalls::Real().Run(row.arguments), row.status);
    }
    EXPECT_EQ(ShutdownCalls::The().Run, ShutdownCalls::Real().Run) << "the real runner unless a test replaced it";
}

}  // namespace
