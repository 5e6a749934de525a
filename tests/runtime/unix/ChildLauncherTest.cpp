// ChildLauncher: the PATH search as execvp does it, exec failures reported
// through the pipe (real execve refusals: a missing file, a file without
// execute permission, a file the kernel cannot run), the environment made in
// the parent, and the descriptor closing that keeps the report pipe open.
#include "runtime/unix/ChildLauncher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "runtime/unix/UnixDescriptors.h"
#include "support/EnvironmentOverrides.h"
#include "support/TestSupport.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteWholeFile;

void WriteProgram(const std::string& path, const std::string& text, mode_t mode) {
    WriteWholeFile(path, text);
    chmod(path.c_str(), mode);
}

// The exit status of a started child.
int ExitStatus(pid_t child) {
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(ChildLauncher, SearchesPathPastWhatCannotBeRunAndReportsRefusals) {
    TempDir dir;
    const std::string first = dir / "first";
    const std::string second = dir / "second";
    mkdir(first.c_str(), 0755);
    mkdir(second.c_str(), 0755);
    const std::string done = dir / "done";
    WriteProgram(first + "/tool", "#!/bin/sh\nexit 9\n", 0644);
    WriteProgram(second + "/tool", "#!/bin/sh\n: > " + done + "\nexit 7\n", 0755);
    WriteProgram(first + "/only-plain", "#!/bin/sh\n", 0644);
    WriteProgram(second + "/no-interpreter", "echo no line to say how\n", 0755);
    testsupport::EnvironmentVariableOverride path("PATH", first + "::" + second);

    ChildLauncher tool({"tool", "x"}, {});
    ASSERT_EQ(tool.Launch(), ChildLauncher::Outcome::Started);
    EXPECT_EQ(tool.Error(), 0);
    EXPECT_EQ(ExitStatus(tool.ChildId()), 7) << "the executable one, further down PATH";
    EXPECT_TRUE(testsupport::PathExists(done));

    struct Case {
        std::vector<std::string> arguments;
        int error;
    };
    const Case cases[] = {
        {{"only-plain"}, EACCES},
        {{"absent-everywhere"}, ENOENT},
        {{first + "/only-plain"}, EACCES},  // refused by execve in the child
        {{dir / "absent"}, ENOENT},
        {{"no-interpreter"}, ENOEXEC},  // not handed to a shell
        {{}, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0]);
        ChildLauncher launcher(c.arguments, {});
        EXPECT_EQ(launcher.Launch(), ChildLauncher::Outcome::ExecFailed);
        EXPECT_EQ(launcher.Error(), c.error);
        EXPECT_EQ(launcher.ChildId(), -1);
    }
}

TEST(ChildLauncher, TheProgramGetsExactlyTheEnvironmentGiven) {
    TempDir dir;
    const std::string out = dir / "env";
    ChildLauncher launcher({"/bin/sh", "-c", "env > " + out}, {"ONLY=this one", "PATH=/usr/bin:/bin"});
    ASSERT_EQ(launcher.Launch(), ChildLauncher::Outcome::Started);
    EXPECT_EQ(ExitStatus(launcher.ChildId()), 0);
    const std::string env = testsupport::ReadWholeFile(out);
    EXPECT_NE(env.find("ONLY=this one\n"), std::string::npos) << env;
    EXPECT_EQ(env.find("HOME="), std::string::npos) << env;
}

TEST(ChildLauncher, CurrentEnvironmentWithReplacesOrAddsOneEntry) {
    testsupport::EnvironmentVariableOverride present("ZIV_PRESENT", std::string("old"));
    testsupport::EnvironmentVariableOverride absent("ZIV_ABSENT", std::nullopt);
    testsupport::EnvironmentVariableOverride prefix("ZIV_PRESENT_LONGER", std::string("kept"));
    auto count = [](const std::vector<std::string>& environment, const std::string& entry) {
        size_t n = 0;
        for (const std::string& e : environment) n += e == entry;
        return n;
    };
    const std::vector<std::string> unchanged = ChildLauncher::CurrentEnvironmentWith("");
    EXPECT_EQ(count(unchanged, "ZIV_PRESENT=old"), 1u);

    const std::vector<std::string> replaced = ChildLauncher::CurrentEnvironmentWith("ZIV_PRESENT=new");
    EXPECT_EQ(replaced.size(), unchanged.size());
    EXPECT_EQ(count(replaced, "ZIV_PRESENT=new"), 1u);
    EXPECT_EQ(count(replaced, "ZIV_PRESENT=old"), 0u);
    EXPECT_EQ(count(replaced, "ZIV_PRESENT_LONGER=kept"), 1u) << "only the name itself is replaced";

    const std::vector<std::string> added = ChildLauncher::CurrentEnvironmentWith("ZIV_ABSENT=x");
    EXPECT_EQ(added.size(), unchanged.size() + 1);
    EXPECT_EQ(added.back(), "ZIV_ABSENT=x");
}

TEST(ChildLauncher, ClosingKeepsOnlyTheNamedDescriptorAboveTheFirst) {
    const int a = open("/dev/null", O_RDONLY);
    const int kept = dup2(a, 120);
    const int far = dup2(a, 300);
    const int code = testsupport::RunInChild([&]() -> int {
        CloseFileDescriptorsExcept(3, kept);
        for (int fd = 0; fd <= 2; ++fd)
            if (fcntl(fd, F_GETFD) == -1) return 10 + fd;
        if (fcntl(kept, F_GETFD) == -1) return 2;
        if (fcntl(a, F_GETFD) != -1 || fcntl(far, F_GETFD) != -1) return 3;
        // A kept descriptor below the first changes nothing.
        CloseFileDescriptorsExcept(kept + 1, 1);
        return fcntl(kept, F_GETFD) != -1 ? 0 : 4;
    });
    EXPECT_EQ(code, 0);
    close(a);
    close(kept);
    close(far);
}

}  // namespace
