#include "runtime/unix/ShutdownCommand.h"

#include <sys/wait.h>

#include <cerrno>

#include "foundation/lifetime/ProcessWide.h"
#include "runtime/unix/ChildLauncher.h"

namespace UnixPlatform {

namespace {

constexpr const char* cShutdownProgram = "/usr/sbin/shutdown";

int RunAndWait(const std::vector<std::string>& arguments) {
    ChildLauncher launcher(arguments, ChildLauncher::CurrentEnvironmentWith(""));
    if (launcher.Launch() != ChildLauncher::Outcome::Started) return cShutdownCommandNotRun;
    int status = 0;
    for (;;) {
        if (waitpid(launcher.ChildId(), &status, 0) >= 0) break;
        if (errno == EINTR) continue;
        // Reaped first by the agent's SIGCHLD handler: it ran, its answer
        // is lost; the next attempt tells whether the computer went down.
        if (errno == ECHILD) return 0;
        return cShutdownCommandNotRun;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return cShutdownCommandNotRun;
}

}  // namespace

const char* ShutdownCommandLine(ShutdownKind kind) {
    return kind == ShutdownKind::Shutdown ? "/usr/sbin/shutdown -h now" : "/usr/sbin/shutdown -r now";
}

std::vector<std::string> ShutdownCommandArguments(ShutdownKind kind) {
    return {cShutdownProgram, kind == ShutdownKind::Shutdown ? "-h" : "-r", "now"};
}

const ShutdownCalls& ShutdownCalls::Real() {
    static const ShutdownCalls real{.Run = &RunAndWait};
    return real;
}

ShutdownCalls& ShutdownCalls::The() {
    static ProcessWide<ShutdownCalls> calls{Real()};
    return *calls;
}

int RunShutdownCommand(ShutdownKind kind) { return ShutdownCalls::The().Run(ShutdownCommandArguments(kind)); }

}  // namespace UnixPlatform
