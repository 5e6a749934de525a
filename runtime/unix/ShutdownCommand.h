// ShutdownCommand: how the agent brings the computer down after an action
// asked for a restart or a shutdown: "/usr/sbin/shutdown -r now" (restart)
// or "/usr/sbin/shutdown -h now" (shutdown, the machine halted), run as a
// child (ChildLauncher, no shell in between) and waited for, so that the
// caller learns whether the command took the request. A successful command
// ends the agent from outside a little later; the caller keeps running
// until then.
//
// The command is run through one process-wide table (ShutdownCalls), so
// that tests put a recorder in its place and never bring the test machine
// down; restore it with a ShutdownCallsOverride. Main thread (the caller
// waits for the child there). Nothing here throws but std::bad_alloc.
#pragma once

#include <string>
#include <vector>

namespace UnixPlatform {

enum class ShutdownKind {
    Restart,
    Shutdown,
};

// The command line of the kind, for the event message and the log.
const char* ShutdownCommandLine(ShutdownKind kind);
// The same, one argument per entry (the program first).
std::vector<std::string> ShutdownCommandArguments(ShutdownKind kind);

// What running a command gave: its exit status (0..255); cNotRun when it
// could not be started or ended by a signal.
constexpr int cShutdownCommandNotRun = -1;

struct ShutdownCalls {
    // Runs the program arguments[0] with the arguments and waits for its end.
    // A child reaped by someone else first (the agent's SIGCHLD handler) is
    // taken as run: 0.
    int (*Run)(const std::vector<std::string>& arguments);

    // The table the restart sequence calls; modifiable by tests.
    static ShutdownCalls& The();
    // The real child.
    static const ShutdownCalls& Real();
};

// Runs the kind's command through the table; its status as Run gives it.
int RunShutdownCommand(ShutdownKind kind);

// Scope guard for tests: remembers the table and puts it back when it goes.
class ShutdownCallsOverride {
public:
    ShutdownCallsOverride() : m_saved(ShutdownCalls::The()) {}
    ~ShutdownCallsOverride() { ShutdownCalls::The() = m_saved; }
    ShutdownCallsOverride(const ShutdownCallsOverride&) = delete;
    ShutdownCallsOverride& operator=(const ShutdownCallsOverride&) = delete;

    ShutdownCalls& Calls() { return ShutdownCalls::The(); }

private:
    ShutdownCalls m_saved;
};

}  // namespace UnixPlatform
