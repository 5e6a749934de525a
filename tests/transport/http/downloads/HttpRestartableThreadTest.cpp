// Cancel and pause of a running download from another thread, against nginx
// on 127.0.0.1: the job thread's next stop test throws, a pause ends one
// attempt only, and the paused file resumes to the source's bytes.
#include <gtest/gtest.h>
#include <signal.h>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "crypto/openssl/OpenSSLSetup.h"
#include "runtime/control/ThreadKiller.h"
#include "support/HttpTestPeers.h"
#include "support/TestSupport.h"
#include "transport/http/messages/AuthenticationHandler.h"
#include "transport/http/downloads/HttpGet.h"
#include "transport/http/downloads/HttpHandlerErrors.h"
#include "transport/http/downloads/HttpRestartableHandler.h"

namespace {

// Holds the job thread after its first chunk until the test has acted.
class SteppedHandler : public HttpRestartableHandler {
public:
    void Receive(const char* data, unsigned long length) override {
        HttpRestartableHandler::Receive(data, length);
        std::unique_lock<std::mutex> hold(m_lock);
        if (m_held) return;
        m_held = true;
        m_changed.notify_all();
        m_changed.wait(hold, [&] { return m_released; });
    }
    void WaitUntilHeld() {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait(hold, [&] { return m_held; });
    }
    void Release() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_released = true;
        m_changed.notify_all();
    }
    void Rearm() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_held = false;
        m_released = false;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
};

class HttpRestartableThreadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        signal(SIGPIPE, SIG_IGN);
        InitializeOpenSSL(false);
    }
    HttpRestartableThreadTest() : m_nginx(m_served.Path()) {
        std::mt19937 random(11);
        m_source.resize(2000000);
        for (char& c : m_source) c = static_cast<char>(random());
        testsupport::WriteWholeFile(m_served / "big.bin", m_source);
    }
    void Prepare() {
        m_handler.Set(m_info, m_nginx.URL("/big.bin").c_str(), FileLocation(m_job.Path().c_str()), 1, 0, "", false,
                      0, 0, 0);
        ASSERT_TRUE(m_handler.NeedToReceive());
    }
    // Runs one attempt on a job thread; act runs here while it is held.
    std::exception_ptr Attempt(const std::function<void()>& act) {
        m_handler.Rearm();
        std::exception_ptr failure;
        std::thread job([&] {
            try {
                AuthenticationHandler credentials;
                HttpGet(m_handler, credentials, TimeInterval::Seconds(10));
            } catch (...) {
                failure = std::current_exception();
            }
        });
        m_handler.WaitUntilHeld();
        act();
        m_handler.Release();
        job.join();
        return failure;
    }

    std::string m_source;
    testsupport::TempDir m_served;
    testsupport::TempDir m_job;
    testsupport::NginxServer m_nginx;
    DownloadFileInfo m_info;
    SteppedHandler m_handler;
};

TEST_F(HttpRestartableThreadTest, CancelStopsForGood) {
    Prepare();
    std::exception_ptr failure = Attempt([&] { m_handler.Cancel(); });
    EXPECT_THROW(std::rethrow_exception(failure), HttpHandlerCANCEL);
    EXPECT_THROW(m_handler.GetStop(), HttpHandlerCANCEL);
    EXPECT_FALSE(testsupport::PathExists(m_job / "1"));
}

TEST_F(HttpRestartableThreadTest, PauseEndsOneAttemptAndTheNextResumes) {
    Prepare();
    std::exception_ptr failure = Attempt([&] { m_handler.Pause(); });
    EXPECT_THROW(std::rethrow_exception(failure), HttpHandlerPAUSE);
    EXPECT_NO_THROW(m_handler.GetStop());

    Prepare();
    failure = Attempt([] {});
    EXPECT_FALSE(failure);
    EXPECT_TRUE(m_handler.EndReceived());
    EXPECT_EQ(m_source, testsupport::ReadWholeFile(m_job / "1"));
}

TEST_F(HttpRestartableThreadTest, ProcessKillFlagStops) {
    Prepare();
    std::exception_ptr failure = Attempt([] { ThreadKiller::m_kill.store(true); });
    ThreadKiller::m_kill.store(false);
    EXPECT_THROW(std::rethrow_exception(failure), HttpHandlerKilled);
}

}  // namespace
