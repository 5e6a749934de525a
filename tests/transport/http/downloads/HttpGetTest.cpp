// The handler-driven GET against our Python test server on 127.0.0.1: the
// handler's call sequence, the Http_err_ failures, Basic challenges, and the
// header-line helpers.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "support/HttpTestPeers.h"
#include "support/TestSupport.h"
#include "transport/http/messages/AuthenticationHandler.h"
#include "transport/http/downloads/HttpErrors.h"
#include "transport/http/downloads/HttpGet.h"
#include "transport/http/downloads/HttpHandlerBase.h"

namespace {

ZIV_EXCEPTION_CLASS(TestStop, DebuggableException);

// Records every call as one word; the body is kept whole.
class RecordingHandler : public HttpHandlerBase {
public:
    explicit RecordingHandler(std::string url) : m_url(std::move(url)) {}
    const char* URLText() override { return m_url.c_str(); }
    void ProcessRequestHeader(Stringy& request) override { request += "X-Test: 1\r\n"; }
    void ProcessResponseHeader(const char* block) override {
        calls.push_back("header");
        this->block = block;
    }
    void SetHttpStatus(int value) override {
        calls.push_back("status");
        status = value;
    }
    void SetContentLength(uint64_t value) override {
        calls.push_back("length");
        length = value;
    }
    void SetHeadersDone() override {
        calls.push_back("done");
        headersDone = true;
    }
    void ReceiveStart() override { calls.push_back("start"); }
    void Receive(const char* data, unsigned long count) override { body.append(data, count); }
    void ReceiveEnd() override { calls.push_back("end"); }
    void ProgressSetMessage(const char*) override {}
    void GetStop() override {
        if (stopAfterHeaders && headersDone) throw TestStop();
    }

    std::vector<std::string> calls;
    std::string block;
    std::string body;
    int status = 0;
    uint64_t length = 0;
    bool headersDone = false;
    bool stopAfterHeaders = false;

private:
    std::string m_url;
};

class HttpGetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN); }
    void Get(RecordingHandler& handler) { HttpGet(handler, m_credentials, TimeInterval::Seconds(10)); }

    AuthenticationHandler m_credentials;
    testsupport::HttpTestServer m_server;
};

TEST_F(HttpGetTest, DeliversHeaderThenBodyInOrder) {
    RecordingHandler handler(m_server.URL("/echo"));
    Get(handler);
    EXPECT_EQ((std::vector<std::string>{"status", "length", "header", "done", "start", "end"}), handler.calls);
    EXPECT_EQ(200, handler.status);
    EXPECT_EQ(handler.body.size(), handler.length);
    EXPECT_EQ(0u, handler.body.find("GET /echo HTTP/1.0\r\n"));
    EXPECT_NE(std::string::npos, handler.body.find("\r\nX-Test: 1\r\n\r\n"));
    EXPECT_NE(std::string::npos, handler.block.find("content-length:"));  // lower-cased block
}

TEST_F(HttpGetTest, ShortBodyThrowsWithoutReceiveEnd) {
    RecordingHandler handler(m_server.URL("/truncated"));
    EXPECT_THROW(Get(handler), Http_err_SHORT_RESPONSE);
    EXPECT_EQ(100u, handler.length);
    EXPECT_EQ(std::string(60, 'x'), handler.body);
    EXPECT_EQ("start", handler.calls.back());
}

// A body of no bytes, announced as such or ended by the close, is still
// started and ended: the handler of a download sees the empty file end.
TEST_F(HttpGetTest, AnEmptyBodyIsStartedAndEnded) {
    const struct {
        const char* path;
        std::vector<std::string> calls;
    } rows[] = {
        {"/empty", {"status", "length", "header", "done", "start", "end"}},
        {"/emptyclose", {"status", "header", "done", "start", "end"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        RecordingHandler handler(m_server.URL(row.path));
        Get(handler);
        EXPECT_EQ(row.calls, handler.calls);
        EXPECT_EQ(200, handler.status);
        EXPECT_EQ("", handler.body);
    }
}

TEST_F(HttpGetTest, RedirectIsDeliveredNotFollowed) {
    RecordingHandler handler(m_server.URL("/status/302"));
    Get(handler);
    EXPECT_EQ(302, handler.status);
    EXPECT_EQ("status 302", handler.body);
}

TEST_F(HttpGetTest, BasicChallenge) {
    RecordingHandler refused(m_server.URL("/basic"));
    EXPECT_THROW(Get(refused), Http_err_AuthenticationFailed);
    EXPECT_TRUE(refused.calls.empty());  // the 401's header block is not the handler's

    m_credentials.serverUser = "user";
    m_credentials.serverPassword = "s3cret";
    RecordingHandler welcome(m_server.URL("/basic"));
    Get(welcome);
    EXPECT_EQ(200, welcome.status);
    EXPECT_EQ("welcome", welcome.body);
}

TEST_F(HttpGetTest, HandlerStopEndsBeforeFirstReceive) {
    RecordingHandler handler(m_server.URL("/echo"));
    handler.stopAfterHeaders = true;
    EXPECT_THROW(Get(handler), TestStop);
    EXPECT_TRUE(handler.body.empty());
    EXPECT_EQ("done", handler.calls.back());
}

TEST_F(HttpGetTest, URLAndConnectionFailures) {
    RecordingHandler empty("");
    EXPECT_THROW(Get(empty), Http_err_BAD_URL);
    RecordingHandler ftp("ftp://127.0.0.1/x");
    EXPECT_THROW(Get(ftp), Http_err_PROTOCOL);
    RecordingHandler tooLong(m_server.URL("/" + std::string(4000, 'a')));
    EXPECT_THROW(Get(tooLong), Http_err_BAD_URL);
    RecordingHandler refused("http://127.0.0.1:1/x");
    EXPECT_THROW(Get(refused), Http_err_SOCKET_CONNECT);
}

// HTTPS through a CONNECT tunnel of tinyproxy: a 401 of the origin closes
// the connection, so the answered request needs a tunnel of its own.
TEST_F(HttpGetTest, AnswersAServerChallengeThroughANewTunnel) {
    testsupport::TempDir certificates;
    testsupport::MakeTestCertificates(certificates.Path());
    HttpOverrideHttps((certificates / "ca.pem").c_str());
    struct Reset {
        ~Reset() { HttpOverrideHttps(""); }
    } reset;
    testsupport::HttpTestServer origin(certificates / "good.pem", certificates / "good.key");
    testsupport::TinyProxy proxy("puser", "ppass", origin.Port());
    m_credentials.Set("puser", "ppass", "user", "s3cret", "127.0.0.1", static_cast<uint16_t>(proxy.Port()));

    RecordingHandler direct(origin.URL("/echo", "localhost"));
    Get(direct);
    EXPECT_EQ(200, direct.status);
    EXPECT_EQ(direct.body.find("Proxy-Authorization"), std::string::npos);

    RecordingHandler welcome(origin.URL("/basic", "localhost"));
    Get(welcome);
    EXPECT_EQ(200, welcome.status);
    EXPECT_EQ("welcome", welcome.body);
    EXPECT_EQ("Basic cHVzZXI6cHBhc3M=", m_credentials.proxyAuthorization);
    std::vector<testsupport::ServerLogEntry> log = origin.WaitForLog(3);
    ASSERT_EQ(3u, log.size());
    EXPECT_EQ("/basic", log[1].path);
    EXPECT_EQ("/basic", log[2].path);
    EXPECT_NE(log[2].request.find("Authorization: Basic dXNlcjpzM2NyZXQ=\r\n"), std::string::npos);
}

TEST(HttpHeaderLineTest, FindsLinesAndValues) {
    const std::string block =
        "http/1.1 206 partial\r\ncontent-range: bytes 0-99/200\r\nx-folded: one\r\n\ttwo\r\nlast:end";
    EXPECT_EQ(" bytes 0-99/200",
              std::string(HttpHandlerBase::ExtractHeaderValue(block, "Content-Range").Chars(),
                          HttpHandlerBase::ExtractHeaderValue(block, "Content-Range").Length()));
    ConstData folded = HttpHandlerBase::ExtractHeaderLine(block, " X-Folded: ");
    EXPECT_EQ("x-folded: one\r\n\ttwo", std::string(folded.Chars(), folded.Length()));
    ConstData last = HttpHandlerBase::ExtractHeaderValue(block, "last");
    EXPECT_EQ("end", std::string(last.Chars(), last.Length()));
    EXPECT_EQ(0u, HttpHandlerBase::ExtractHeaderLine(block, "range").Length());  // not at a line start
    EXPECT_EQ(0u, HttpHandlerBase::ExtractHeaderLine(block, "http/1.1").Length());
}

}  // namespace
