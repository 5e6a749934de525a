/*
 * Builds test networks by running ip and sysctl command lines, and starts processes that work with
 * them. A set remembers each namespace it has added and its destructor deletes them, so links and
 * routers are made after Add and last only as long as the set.
 */
#include "support/NetworkNamespaces.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>

#include "support/TestSupport.h"

namespace testsupport {

namespace {

std::atomic<unsigned> gSetCount{0};

// Standard error is joined to the output so that the exception carries the tool's own message.
void MustRun(const std::string& commandLine) {
    ProcessResult result = RunCommand(commandLine + " 2>&1");
    if (result.exitCode != 0) throw std::runtime_error(commandLine + ": " + result.output);
}

}  // namespace

// The pid separates test processes and the counter separates sets within one: pid 4321 gives
// "ziv4321x0-" first, then "ziv4321x1-".
NetworkNamespaces::NetworkNamespaces()
    : m_prefix("ziv" + std::to_string(getpid()) + "x" + std::to_string(gSetCount++) + "-") {}

NetworkNamespaces::~NetworkNamespaces() {
    for (auto it = m_names.rbegin(); it != m_names.rend(); ++it) RunCommand("ip netns delete " + *it + " 2>/dev/null");
}

std::string NetworkNamespaces::Add(const std::string& role) {
    std::string name = m_prefix + role;
    MustRun("ip netns add " + name);
    // Recorded before the loopback command, so that the namespace is still deleted if that command
    // throws.
    m_names.push_back(name);
    Run(name, "ip link set lo up");
    return name;
}

void NetworkNamespaces::Run(const std::string& name, const std::string& commandLine) {
    MustRun("ip netns exec " + name + " " + commandLine);
}

void NetworkNamespaces::Link(const std::string& a, const std::string& aInterface, const std::string& aAddress,
                             const std::string& b, const std::string& bInterface, const std::string& bAddress) {
    // Both ends are created directly inside their namespaces, so the interface names need to be
    // unique only there.
    MustRun("ip link add " + aInterface + " netns " + a + " type veth peer name " + bInterface + " netns " + b);
    Run(a, "ip addr add " + aAddress + " dev " + aInterface);
    Run(a, "ip link set " + aInterface + " up");
    Run(b, "ip addr add " + bAddress + " dev " + bInterface);
    Run(b, "ip link set " + bInterface + " up");
}

void NetworkNamespaces::MakeRouter(const std::string& name) {
    Run(name, "sysctl -q -w net.ipv4.ip_forward=1");
    Run(name, "sysctl -q -w net.ipv4.icmp_ratelimit=0");
}

int RunInNetworkNamespace(const std::string& name, const std::function<int()>& fn) {
    // setns moves the calling thread, hence the child: the test process keeps its own network
    // namespace.
    return RunInChild([&]() -> int {
        int handle = open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
        if (handle < 0 || setns(handle, CLONE_NEWNET) != 0) return 96;
        close(handle);
        return fn();
    });
}

BackgroundCommand::BackgroundCommand(const std::string& commandLine) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    fflush(nullptr);
    m_pid = fork();
    if (m_pid < 0) throw std::runtime_error("fork failed");
    if (m_pid == 0) {
        // The copy on standard output loses the close-on-exec flag, while both original pipe ends
        // close at exec.
        dup2(pipeEnds[1], STDOUT_FILENO);
        // Its own process group, so that the shell's children end with it.
        setpgid(0, 0);
        execl("/bin/sh", "sh", "-c", commandLine.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Set by parent and child alike, so the group exists whichever runs first.
    setpgid(m_pid, m_pid);
    // With this end left open, ReadLine would never see the end of the output.
    close(pipeEnds[1]);
    m_output = pipeEnds[0];
}

BackgroundCommand::~BackgroundCommand() {
    if (m_pid > 0) {
        kill(-m_pid, SIGTERM);
        kill(m_pid, SIGTERM);
        int status = 0;
        // The wait has no time limit, so the command has to end on SIGTERM.
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (m_output >= 0) close(m_output);
}

std::string BackgroundCommand::ReadLine() {
    std::string line;
    char c = 0;
    // Reading single bytes leaves whatever follows the newline in the pipe for the next call.
    while (read(m_output, &c, 1) == 1) {
        if (c == '\n') return line;
        line += c;
    }
    return line;
}

}  // namespace testsupport
