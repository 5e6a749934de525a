// Host name resolution through the platform resolver, on names the hosts
// file answers (no DNS traffic leaves the machine), with Python's socket
// module as the oracle for this computer's canonical name.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/TestSupport.h"
#include "transport/relay/GetDnsDomainName.h"
#include "runtime/network/GetHostByName.h"
#include "transport/relay/NameToIP4Addresses.h"

namespace {

constexpr IPAddress cLoopback = 0x7F000001;

int g_allocations = 0;

void* CountingAllocate(unsigned long size) {
    ++g_allocations;
    return std::malloc(size);
}

TEST(NameToIP4Addresses, DropsOnlyTheDotOfASingleLabel) {
    struct Case {
        const char* name;
        bool resolves;
    };
    // "localhost." is looked up as localhost; "localhost.." keeps its dots
    // (its first dot is not its last character) and so is no name the hosts file has.
    const Case cases[] = {{"localhost", true}, {"localhost.", true}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<IPAddress> addresses = UnixPlatform::NameToIP4Addresses(c.name);
        if (c.resolves) {
            ASSERT_FALSE(addresses.empty());
            EXPECT_EQ(addresses[0], cLoopback);
        } else {
            EXPECT_TRUE(addresses.empty());
        }
    }
}

TEST(NameToIP4Addresses, DomainNameQueryTouchesNothing) {
    byte area[4] = {1, 2, 3, 4};
    Buffer out(Data(area, 4));
    UnixPlatform::DomainNameQuery(ConstData("relay"), out);
    UnixPlatform::DomainNameQuery(ConstData("relay"), 33, 1, out);
    EXPECT_EQ(out.Start(), area);
    EXPECT_EQ(area[0], 1);
}

TEST(GetHostByName, FillsTheCallersStorage) {
    hostent entry;
    char buffer[2048];
    hostent* found = GetHostByName("localhost", entry, buffer, sizeof buffer);
    ASSERT_EQ(found, &entry);
    EXPECT_EQ(entry.h_addrtype, AF_INET);
    ASSERT_EQ(entry.h_length, 4);
    uint32_t address;
    std::memcpy(&address, entry.h_addr_list[0], 4);
    EXPECT_EQ(ntohl(address), cLoopback);
}

TEST(GetDnsDomainName, RefusesMissingArgumentsWithoutAllocating) {
    g_allocations = 0;
    char* name = nullptr;
    EXPECT_FALSE(GetDnsDomainName(nullptr, &CountingAllocate));
    EXPECT_FALSE(GetDnsDomainName(&name, nullptr));
    EXPECT_EQ(g_allocations, 0);
}

TEST(GetDnsDomainName, GivesTheCanonicalNameOfThisHost) {
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    testsupport::ProcessResult hosts = testsupport::RunCommand("getent hosts " + testsupport::ShellQuote(host));
    if (hosts.exitCode != 0 || hosts.output.find("127.") != 0) {
        GTEST_SKIP() << "this host's name is not in the hosts file; resolving it would leave the machine";
    }
    testsupport::ProcessResult oracle = testsupport::RunCommand(
        std::string(ZIV_PYTHON) + " -c 'import socket,sys; sys.stdout.write(socket.gethostbyname_ex(socket.gethostname())[0])'");
    g_allocations = 0;
    char* name = nullptr;
    ASSERT_TRUE(GetDnsDomainName(&name, &CountingAllocate));
    EXPECT_EQ(g_allocations, 1);
    EXPECT_EQ(std::string(name), oracle.output);
    std::free(name);
}

}  // namespace
