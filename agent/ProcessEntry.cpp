#include "agent/ProcessEntry.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "foundation/lifetime/ProcessWide.h"
#include "runtime/storage/StoragePath.h"
#include "runtime/unix/UnixDescriptors.h"

namespace {

constexpr char cNullDevice[] = "/dev/null";
constexpr char cSelfExecutableLink[] = "/proc/self/exe";

pid_t RealFork() { return fork(); }
pid_t RealSetSid() { return setsid(); }

constexpr ProcessEntryCalls cRealCalls{RealFork, RealSetSid};

// The run control the stop handler reaches; set before the handler is
// installed, so that a signal never builds the singleton from a handler.
std::atomic<ControlManager*> stopTarget{nullptr};
static_assert(std::atomic<ControlManager*>::is_always_lock_free);

struct FreeText {
    void operator()(char* text) const { std::free(text); }
};
using MallocText = std::unique_ptr<char, FreeText>;

// realpath into a buffer of its own making: no limit on the length.
MallocText ResolvedPath(const char* path) { return MallocText(realpath(path, nullptr)); }

// One fork of the detach: the parent ends with 0, the child returns.
void ForkAndLeaveParent() {
    pid_t child = ProcessEntryCalls::The().Fork();
    if (child < 0) {
        std::perror("fork");
        _exit(1);
    }
    if (child > 0) _exit(0);
}

void Install(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Restarted calls: a handled signal must not make a blocking read or
    // write of the agent fail with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(signalNumber, &action, nullptr);
}

}  // namespace

ProcessEntryCalls& ProcessEntryCalls::The() {
    static ProcessWide<ProcessEntryCalls> calls{cRealCalls};
    return *calls;
}

const ProcessEntryCalls& ProcessEntryCalls::Real() { return cRealCalls; }

bool ForegroundRequested(int argc, const char* const* argv) {
    bool found = false;
    // Every element is looked at, the program name too; nothing else counts.
    for (int i = 0; i < argc; ++i) {
        if (argv[i] && CompareIgnoreCase(argv[i], cNoServiceOption) == 0) found = true;
    }
    return found;
}

void DetachFromTerminal() {
    ForkAndLeaveParent();
    ProcessEntryCalls::The().SetSid();
    // The second child is no session leader, so it can never get a
    // controlling terminal again by opening one.
    ForkAndLeaveParent();

    // Replacing 0 to 2 with dup2 and closing the rest by listing: closing
    // up to the open-file limit would take minutes where that limit is huge.
    int null = open(cNullDevice, O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    }
    CloseFileDescriptors(STDERR_FILENO + 1);
}

void SigTermHandler(int) {
    ControlManager* control = stopTarget.load();
    if (control) control->SetStopRequest(cStopSignalReason);
}

void SigPipeHandler(int) {}

void SigAlarmHandler(int) {}

void SigChildHandler(int) {
    // waitpid sets errno when no child is left; the interrupted code may be
    // about to read its own errno.
    int savedErrno = errno;
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    errno = savedErrno;
}

void InstallSignalHandlers(ControlManager& control) {
    stopTarget.store(&control);
    Install(SIGTERM, SigTermHandler);
    Install(SIGINT, SigTermHandler);
    Install(SIGPIPE, SigPipeHandler);
    Install(SIGALRM, SigAlarmHandler);
    Install(SIGCHLD, SigChildHandler);
    signal(SIGXFSZ, SIG_IGN);
}

std::optional<std::string> ReadWorkingDirectory() {
    MallocText directory(getcwd(nullptr, 0));
    if (!directory) return std::nullopt;
    return std::string(directory.get());
}

std::string StartPath(const char* programName, const std::optional<std::string>& workingDirectory) {
    std::string name = programName ? programName : "";
    // Without a name the directory alone would pass for the program.
    if (name.empty() || name.starts_with('/') || !workingDirectory) return name;
    return *workingDirectory + "/" + name;
}

FileLocation ExecutableLocation(const char* selfLink, const char* programName,
                                const std::optional<std::string>& workingDirectory) {
    // The kernel's link names the program whatever argument zero says; the
    // UI program found beside it runs as root, so a caller-chosen name must
    // not decide where that is.
    if (MallocText running = ResolvedPath(selfLink)) return MakeFileLocation(running.get());
    std::string started = StartPath(programName, workingDirectory);
    if (started.empty()) return FileLocation();
    if (MallocText resolved = ResolvedPath(started.c_str())) return MakeFileLocation(resolved.get());
    return MakeFileLocation(started.c_str());
}

int RunProcessEntry(int argc, char** argv, StopReason (*clientMain)(void* serviceContext, Stringy& reasonText)) {
    // Read before anything changes the process.
    std::optional<std::string> workingDirectory = ReadWorkingDirectory();
    if (!ForegroundRequested(argc, argv)) DetachFromTerminal();

    ControlManager& control = ControlManager::The();
    InstallSignalHandlers(control);

    StoragePath::SetExecutableLocation(
        ExecutableLocation(cSelfExecutableLink, argc > 0 ? argv[0] : nullptr, workingDirectory));

    Stringy reasonText;
    clientMain(nullptr, reasonText);
    return 0;
}
