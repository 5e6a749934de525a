/*
 * Starts a child process, holds the constructor until the peer is ready, and ends its process
 * group on destruction. Readiness is either a complete first output line or an accepted loopback
 * connection. A caller that needs a port can take one from FreeLoopbackPort, pass it in the peer's
 * arguments and wait for it.
 */
#include "support/PeerProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

PeerProcess::PeerProcess(const std::vector<std::string>& argv, bool waitForLine, int waitForPort,
                         int startMilliseconds) {
    int output[2];
    if (pipe(output) != 0) throw std::runtime_error("pipe failed");
    m_pid = fork();
    if (m_pid < 0) throw std::runtime_error("fork failed");
    if (m_pid == 0) {
        setpgid(0, 0);
        dup2(output[1], 1);
        close(output[0]);
        close(output[1]);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // A failed exec closes the pipe, so a wait for a line ends at once; a wait for a port runs
        // to the deadline.
        _exit(127);
    }
    setpgid(m_pid, m_pid);
    close(output[1]);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(startMilliseconds);
    bool ready = false;
    while (!ready && std::chrono::steady_clock::now() < deadline) {
        if (waitForLine) {
            pollfd wait{output[0], POLLIN, 0};
            // The short poll lets the loop check the deadline again while the peer is silent.
            if (poll(&wait, 1, 100) <= 0) continue;
            char c;
            ssize_t got = read(output[0], &c, 1);
            // End of output before a newline means the peer gave no complete line, so it counts as
            // not started.
            if (got <= 0) break;
            if (c == '\n') ready = true;
            else m_firstLine += c;
        } else {
            // The probe is a real connection, closed at once, which the peer may see before the
            // test's first one.
            ready = LoopbackPortAccepts(waitForPort);
            if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    close(output[0]);
    if (!ready) {
        this->~PeerProcess();
        throw std::runtime_error("peer did not start: " + argv[0]);
    }
}

PeerProcess::~PeerProcess() {
    // Negating a pid of 0 or -1 would signal the caller's own group or process 1.
    if (m_pid <= 0) return;
    kill(-m_pid, SIGTERM);
    // Up to 200 waits of 10 ms give the peer about 2 seconds to end by itself.
    for (int i = 0; i < 200; ++i) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            // The leader has gone, but children of it that outlasted SIGTERM may remain in the
            // group.
            kill(-m_pid, SIGKILL);
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(-m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

int FreeLoopbackPort() {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    // Port 0 made the kernel choose, so the number has to be read back. Nothing reserves it after
    // the close.
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    close(listener);
    return ntohs(address.sin_port);
}

bool LoopbackPortAccepts(int port) {
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(port);
    bool accepted = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return accepted;
}

}  // namespace testsupport
