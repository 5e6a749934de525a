// ProcessEntry: the first steps of the agent program, before ClientMain: the
// "-noservice" scan of the command line, the detach from the terminal, the
// signal handlers and the location of the running executable. Everything
// here runs on the main thread before any other thread exists; the handlers
// then run on whichever thread the system picks and touch only lock-free
// atomics and waitpid. Nothing here throws but std::bad_alloc.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"
#include "runtime/control/ControlManager.h"

// The process calls of the detach, replaceable so that tests can make a fork
// fail. Restore them with a ProcessEntryCallsOverride guard.
struct ProcessEntryCalls {
    pid_t (*Fork)();
    pid_t (*SetSid)();

    // The calls in use (the real ones unless a test replaced them).
    static ProcessEntryCalls& The();
    static const ProcessEntryCalls& Real();
};

// Restores the calls in use when it goes (single-threaded test set-up).
class ProcessEntryCallsOverride {
public:
    ProcessEntryCallsOverride() : m_saved(ProcessEntryCalls::The()) {}
    ~ProcessEntryCallsOverride() { ProcessEntryCalls::The() = m_saved; }
    ProcessEntryCallsOverride(const ProcessEntryCallsOverride&) = delete;
    ProcessEntryCallsOverride& operator=(const ProcessEntryCallsOverride&) = delete;

private:
    ProcessEntryCalls m_saved;
};

// The option that keeps the agent in the foreground.
inline constexpr char cNoServiceOption[] = "-noservice";

// True when any of the argc elements of argv, the program name included,
// equals "-noservice" with ASCII case ignored; null elements match nothing.
bool ForegroundRequested(int argc, const char* const* argv);

// Leaves the terminal: fork (the parent exits with 0), setsid, fork again
// (that parent exits with 0), and returns in the grandchild, which is in a
// session of its own without a controlling terminal and has descriptors 0 to
// 2 on "/dev/null" and no other descriptor open. A failed fork writes the
// perror line "fork" and exits with status 1. The exits are _exit: these
// processes buffered nothing, and the exit work of the process they were
// forked from is not theirs.
void DetachFromTerminal();

// The handlers, as installed by InstallSignalHandlers.
// SIGTERM, SIGINT: a stop request with reason 15 to the run control given at
// installation (the first reason set wins; the kill flag is raised).
void SigTermHandler(int signalNumber);
// SIGPIPE: nothing, so that a write to a closed pipe fails with EPIPE.
void SigPipeHandler(int signalNumber);
// SIGALRM: nothing; an alarm only interrupts a wait.
void SigAlarmHandler(int signalNumber);
// SIGCHLD: reaps every child that has ended (waitpid for any child, without
// waiting, while it gives a process id); errno is kept.
void SigChildHandler(int signalNumber);

// The reason the stop signals give: the service manager's stop request.
inline constexpr StopReason cStopSignalReason = 15;

// Installs the handlers above with sigaction (SA_RESTART, empty mask, so
// they stay installed after each signal) and ignores SIGXFSZ. control must
// exist already and outlive the handlers: the stop handler reaches it
// through a pointer stored here, never by building it.
void InstallSignalHandlers(ControlManager& control);

// The current working directory of any length; none when it cannot be read.
std::optional<std::string> ReadWorkingDirectory();

// The path the program was started by: programName when it begins with '/',
// else workingDirectory, "/" and programName when the directory is known,
// else programName itself (empty for a null or empty name).
std::string StartPath(const char* programName, const std::optional<std::string>& workingDirectory);

// The running executable: selfLink (the kernel's "/proc/self/exe") resolved
// with realpath; when that fails, StartPath resolved with realpath, or
// StartPath unresolved when that fails too. An empty text gives an empty
// location.
FileLocation ExecutableLocation(const char* selfLink, const char* programName,
                                const std::optional<std::string>& workingDirectory);

// The whole entry of the agent program: reads the working directory,
// detaches unless "-noservice" is given, creates the run control and
// installs the handlers, hands the executable's location to StoragePath and
// runs clientMain with a null service context and an empty text. Returns 0
// whatever clientMain returns.
int RunProcessEntry(int argc, char** argv, StopReason (*clientMain)(void* serviceContext, Stringy& reasonText));
