// Network namespaces made by a test (iproute2; the tests run as root): a set
// with names unique to this test process, veth links between them, commands
// run inside one, and a forked child that enters one. Every namespace of the
// set is deleted when the set goes away, also after a failed assertion. Only
// traffic inside these namespaces is ever sent. One thread.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

class NetworkNamespaces {
public:
    NetworkNamespaces();
    ~NetworkNamespaces();
    NetworkNamespaces(const NetworkNamespaces&) = delete;
    NetworkNamespaces& operator=(const NetworkNamespaces&) = delete;

    // Creates a namespace for the role, with its loopback up, and returns its
    // full name. Throws std::runtime_error when iproute2 fails.
    std::string Add(const std::string& role);
    // Runs a command line inside the namespace; throws std::runtime_error
    // when it fails.
    void Run(const std::string& name, const std::string& commandLine);
    // A veth pair from one namespace to another, each end with its address
    // ("10.25.1.1/24") and up.
    void Link(const std::string& a, const std::string& aInterface, const std::string& aAddress,
              const std::string& b, const std::string& bInterface, const std::string& bAddress);
    // Makes the namespace a router: forwarding on, ICMP errors not rate-limited.
    void MakeRouter(const std::string& name);

private:
    std::string m_prefix;
    std::vector<std::string> m_names;
};

// Runs fn in a forked child that has entered the named network namespace
// (setns), and returns its exit status as RunInChild does; 96 when the
// namespace cannot be entered.
int RunInNetworkNamespace(const std::string& name, const std::function<int()>& fn);

// A command running in the background with its standard output on a pipe;
// terminated (SIGTERM, then reaped) when the object goes away.
class BackgroundCommand {
public:
    explicit BackgroundCommand(const std::string& commandLine);
    ~BackgroundCommand();
    BackgroundCommand(const BackgroundCommand&) = delete;
    BackgroundCommand& operator=(const BackgroundCommand&) = delete;

    // The next line of its output without the newline; "" at the end.
    std::string ReadLine();

private:
    pid_t m_pid = -1;
    int m_output = -1;
};

}  // namespace testsupport
