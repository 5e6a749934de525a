// PeerProcess: a real peer of a network test (a Python test server, a
// proxy) run as a child process in a process group of its own, on loopback
// only. The constructor starts it and waits for its first output line; the
// destructor ends the whole group (SIGTERM, then SIGKILL) and reaps it, so a
// failing test never leaves a peer behind. One test thread owns it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

class PeerProcess {
public:
    static constexpr int cDefaultStartMilliseconds = 10000;

    // Runs argv[0] with the arguments (searched in PATH). With waitForLine,
    // waits up to startMilliseconds (10 s) for the first line of its
    // standard output (throws std::runtime_error when none comes); otherwise
    // waits as long until something accepts connections on waitForPort of
    // 127.0.0.1.
    PeerProcess(const std::vector<std::string>& argv, bool waitForLine, int waitForPort = 0,
                int startMilliseconds = cDefaultStartMilliseconds);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // The first line of output, without its line break.
    const std::string& FirstLine() const { return m_firstLine; }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    std::string m_firstLine;
};

// A TCP port of 127.0.0.1 that was free a moment ago (bound to port 0 and let go).
int FreeLoopbackPort();

// True when something accepts connections on port of 127.0.0.1.
bool LoopbackPortAccepts(int port);

}  // namespace testsupport
