// Network isolation for the listener tests: every datagram they send stays
// inside network namespaces the test makes and removes, never touching the
// machine's own interfaces. CI runs as root.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace listenertest {

// Runs body in a forked child inside a fresh network namespace with its
// loopback up; the namespace goes with the child. What body returns comes
// back as the result (empty, with exitCode set, when the child failed).
struct IsolatedResult {
    int exitCode = -1;
    std::string text;
};

inline IsolatedResult InIsolatedNetwork(const std::function<std::string()>& body) {
    testsupport::TempDir dir;
    std::string out = dir / "result";
    IsolatedResult result;
    result.exitCode = testsupport::RunInChild([&] {
        if (unshare(CLONE_NEWNET) != 0) return 90;
        if (testsupport::RunCommand("ip link set lo up").exitCode != 0) return 91;
        testsupport::WriteWholeFile(out, body());
        return 0;
    });
    if (testsupport::PathExists(out)) result.text = testsupport::ReadWholeFile(out);
    return result;
}

// Two named namespaces joined by a veth pair ("va" in the first, "vb" in
// the second), with addresses given as CIDR texts; removed (with the pair)
// when the object goes, also after a failed assertion.
class VethPair {
public:
    VethPair(const std::vector<std::string>& addressesA, const std::vector<std::string>& addressesB)
        : m_a("ziv-a-" + std::to_string(getpid())), m_b("ziv-b-" + std::to_string(getpid())) {
        Remove();
        std::string script = "set -e; ip netns add " + m_a + "; ip netns add " + m_b + "; ip -n " + m_a +
                             " link add va type veth peer name vb netns " + m_b + ";";
        for (const auto& address : addressesA) script += " ip -n " + m_a + " addr add " + address + " dev va;";
        for (const auto& address : addressesB) script += " ip -n " + m_b + " addr add " + address + " dev vb;";
        script += " ip -n " + m_a + " link set lo up; ip -n " + m_a + " link set va up;";
        script += " ip -n " + m_b + " link set lo up; ip -n " + m_b + " link set vb up";
        m_ready = testsupport::RunCommand(script).exitCode == 0;
    }
    ~VethPair() { Remove(); }
    VethPair(const VethPair&) = delete;
    VethPair& operator=(const VethPair&) = delete;

    bool Ready() const { return m_ready; }
    const std::string& A() const { return m_a; }
    const std::string& B() const { return m_b; }

private:
    void Remove() {
        testsupport::RunCommand("ip netns del " + m_a + " 2>/dev/null; ip netns del " + m_b + " 2>/dev/null");
    }

    std::string m_a;
    std::string m_b;
    bool m_ready = false;
};

// Moves the calling (single-threaded child) process into a named namespace;
// sockets made afterwards belong to it.
inline bool EnterNamespace(const std::string& name) {
    int fd = open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool entered = setns(fd, CLONE_NEWNET) == 0;
    close(fd);
    return entered;
}

// Runs the sender script with arguments (already shell-quoted as needed).
inline int SendDatagrams(const std::string& arguments, const std::string& inNamespace = "") {
    std::string prefix = inNamespace.empty() ? "" : "ip netns exec " + inNamespace + " ";
    return testsupport::RunCommand(prefix + testsupport::ShellQuote(ZIV_PYTHON) + " " +
                                   testsupport::ShellQuote(std::string(ZIV_TEST_SOURCE_DIR) +
                                                           "/agent/commands/udp_send.py") +
                                   " " + arguments)
        .exitCode;
}

}  // namespace listenertest
