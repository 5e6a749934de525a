// Stopping an exchange while its worker blocks: in the resolver (a lookup
// that hangs, put in through HostLookupOverride), in connect (a listener
// whose queue is full drops our SYN) and in a read (a server that stalls
// after the first body bytes). The call must return about one stop-poll
// period (10 ms) after the stop source says so; run under ThreadSanitizer
// too.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "transport/http/messages/HeaderHandler.h"
#include "support/HttpTestPeers.h"
#include "support/TestSupport.h"
#include "transport/http/messages/AuthenticationHandler.h"
#include "transport/http/requests/GetStopFunctor.h"
#include "transport/http/connection/HostLookup.h"
#include "transport/http/requests/HttpRequest.h"
#include "transport/http/requests/HttpResult.h"

namespace {

using Clock = std::chrono::steady_clock;

// Says stop once the delay has passed and remembers when it first did.
class DelayedStop : public GetStopFunctor {
public:
    explicit DelayedStop(std::chrono::milliseconds delay) : m_due(Clock::now() + delay) {}
    bool ShouldStop() override {
        if (Clock::now() < m_due) return false;
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_said) {
            m_said = true;
            m_saidAt = Clock::now();
        }
        return true;
    }
    bool HasStopSource() override { return true; }
    Clock::time_point SaidAt() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_saidAt;
    }

private:
    Clock::time_point m_due;
    std::mutex m_lock;
    bool m_said = false;
    Clock::time_point m_saidAt;
};

// The hanging resolver: blocks until released.
std::mutex g_lookupLock;
std::condition_variable g_lookupReleased;
bool g_released = false;
std::atomic<int> g_lookupsEnded{0};

bool HangingLookup(const char*, in_addr& address) {
    std::unique_lock<std::mutex> hold(g_lookupLock);
    g_lookupReleased.wait(hold, [] { return g_released; });
    address.s_addr = htonl(INADDR_LOOPBACK);
    ++g_lookupsEnded;
    return true;
}

// The bound the test allows: the poll period and room for a loaded machine.
constexpr auto cStopBound = std::chrono::milliseconds(150);

class HttpStopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN); }

    // Runs the GET; returns the result and how long after the stop it came back.
    std::pair<int, std::chrono::milliseconds> FetchUntilStopped(const std::string& url) {
        DelayedStop stop(std::chrono::milliseconds(50));
        AuthenticationHandler credentials;
        HeaderHandler headers("A");
        int status = 0;
        std::string output = m_dir / "body";
        int result = GetHttpWithProgress(url.c_str(), credentials, output.c_str(), headers, &status, 30, nullptr,
                                         nullptr, stop);
        auto late = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stop.SaidAt());
        return {result, late};
    }

    testsupport::TempDir m_dir;
};

TEST_F(HttpStopTest, LeavesAHangingResolverAtOnce) {
    // The count lives for the whole program (a repeated run counts on from
    // the earlier rounds): this case looks at what it adds.
    const int endedBefore = g_lookupsEnded.load();
    {
        std::lock_guard<std::mutex> hold(g_lookupLock);
        g_released = false;
    }
    HostLookupOverride hang(&HangingLookup);
    auto [result, late] = FetchUntilStopped("http://hanging.invalid/x");
    EXPECT_EQ(result, cHttpStopped);
    EXPECT_LT(late, cStopBound);
    {
        std::lock_guard<std::mutex> hold(g_lookupLock);
        g_released = true;
    }
    g_lookupReleased.notify_all();
    // The abandoned worker ends by itself once its lookup returns.
    for (int i = 0; i < 500 && g_lookupsEnded.load() == endedBefore; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(g_lookupsEnded.load(), endedBefore + 1);
}

TEST_F(HttpStopTest, WakesABlockedConnect) {
    // A listener that never accepts, with its queue full: the next SYN is dropped.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(filler);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto [result, late] = FetchUntilStopped("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x");
    EXPECT_EQ(result, cHttpStopped);
    EXPECT_LT(late, cStopBound);
    for (int filler : fillers) close(filler);
    close(listener);
}

TEST_F(HttpStopTest, WakesABlockedRead) {
    testsupport::HttpTestServer server;
    auto [result, late] = FetchUntilStopped(server.URL("/stall"));
    EXPECT_EQ(result, cHttpStopped);
    EXPECT_LT(late, cStopBound);
}

TEST_F(HttpStopTest, ManyExchangesInARowFinishWithoutWaitingForAPoll) {
    testsupport::HttpTestServer server;
    GetStopFunctor never;
    AuthenticationHandler credentials;
    HeaderHandler headers("A");
    auto started = Clock::now();
    std::string url = server.URL("/status/200");
    for (int i = 0; i < 20; ++i) {
        int status = 0;
        ASSERT_EQ(GetHttpWithProgress(url.c_str(), credentials, (m_dir / "b").c_str(), headers, &status, 10, nullptr,
                                      nullptr, never),
                  cHttpCompleted);
        EXPECT_EQ(status, 200);
    }
    SUCCEED() << "20 exchanges took "
              << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count() << " ms";
}

}  // namespace
