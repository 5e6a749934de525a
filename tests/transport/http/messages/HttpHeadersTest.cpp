// The pieces of the request-style HTTP client that need no peer: the
// response header scan (split at every byte), the request text forms, the
// Basic credentials against Python's base64, the header hooks, and the
// back-channel records over a socket pair.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/SimulatedClock.h"
#include "transport/http/messages/HeaderHandler.h"
#include "support/TestSupport.h"
#include "transport/http/messages/AuthenticationHandler.h"
#include "transport/http/messages/HttpRequestText.h"
#include "transport/http/messages/ReplaceRequestHeaderHandler.h"
#include "transport/http/messages/ResponseHeaderScanner.h"
#include "transport/http/connection/SocketReaderWriter.h"

namespace {

struct ScanResult {
    bool ended = false;
    bool failed = false;
    int status = 0;
    bool lengthAnnounced = false;
    uint64_t length = 0;
    std::string block;
    std::string www;
    std::string body;
};

// Feeds the response in pieces of the given size.
ScanResult ScanInPieces(const std::string& response, size_t piece) {
    ResponseHeaderScanner scanner;
    ScanResult result;
    size_t at = 0;
    while (at < response.size() && !scanner.Ended() && !scanner.Failed()) {
        size_t count = std::min(piece, response.size() - at);
        at += scanner.Scan(response.data() + at, count);
    }
    result.ended = scanner.Ended();
    result.failed = scanner.Failed();
    result.status = scanner.Status();
    result.lengthAnnounced = scanner.LengthAnnounced();
    result.length = scanner.ContentLength();
    result.block = scanner.Block();
    result.www = scanner.WwwAuthenticate();
    result.body = response.substr(at);
    return result;
}

TEST(ResponseHeaderScanner, ReadsEveryLineEndingAndAnySplit) {
    struct Case {
        const char* name;
        std::string response;
        bool ended;
        bool failed;
        int status;
        bool announced;
        uint64_t length;
        const char* body;
    };
    const Case cases[] = {
        {"crlf", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello", true, false, 200, true, 5, "\nhello"},
        {"bare lf", "HTTP/1.0 404 Nope\nContent-Length: 3\nX: y\n\nabc", true, false, 404, true, 3, "abc"},
        {"no blank after colon", "HTTP/1.1 200 OK\r\nContent-Length:1234\r\n\r\n", true, false, 200, true, 1234, "\n"},
        {"tabs and trailing blanks", "HTTP/1.0 200 OK\r\ncontent-LENGTH:\t 42 \t\r\n\r\n", true, false, 200, true, 42, "\n"},
        {"no length", "HTTP/1.0 302 Found\r\nLocation: /x\r\n\r\nrest", true, false, 302, false, 0, "\nrest"},
        {"unreadable length", "HTTP/1.0 200 OK\r\nContent-Length: 12ab\r\n\r\n", false, true, 200, false, 0, ""},
        {"empty length", "HTTP/1.0 200 OK\r\nContent-Length:\r\n\r\n", false, true, 200, false, 0, ""},
        {"incomplete", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n", false, false, 200, true, 5, ""},
        {"status only on first line", "X\r\nHTTP/1.0 500 no\r\n\r\n", true, false, 0, false, 0, "\n"},
    };
    for (const Case& c : cases) {
        for (size_t piece : {size_t{1}, size_t{2}, size_t{7}, size_t{4096}}) {
            SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(piece));
            ScanResult result = ScanInPieces(c.response, piece);
            EXPECT_EQ(result.ended, c.ended);
            EXPECT_EQ(result.failed, c.failed);
            EXPECT_EQ(result.status, c.status);
            if (!c.failed) {
                EXPECT_EQ(result.lengthAnnounced, c.announced);
                EXPECT_EQ(result.length, c.length);
            }
            if (c.ended) {
                EXPECT_EQ(result.body, c.body);
            }
        }
    }
}

TEST(ResponseHeaderScanner, KeepsOneTerminatorPerLineLowerCased) {
    ScanResult result = ScanInPieces("HTTP/1.0 401 No\r\nWWW-Authenticate:  Basic realm=\"Z\" \r\nX-A: B\n\n", 3);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.block, "http/1.0 401 no\rwww-authenticate:  basic realm=\"z\" \rx-a: b\n");
    EXPECT_EQ(result.www, "Basic realm=\"Z\"");
}

TEST(ResponseHeaderScanner, CapsTheHeaderBlock) {
    std::string line = "X-Filler: " + std::string(1000, 'a') + "\r\n";
    std::string response = "HTTP/1.0 200 OK\r\n";
    while (response.size() < ResponseHeaderScanner::cMaxBlockLength + 2000) response += line;
    ScanResult result = ScanInPieces(response, 4096);
    EXPECT_TRUE(result.failed);
    EXPECT_FALSE(result.ended);

    std::string fits = "HTTP/1.0 200 OK\r\nX: " + std::string(ResponseHeaderScanner::cMaxBlockLength - 40, 'b') + "\r\n\r\n";
    EXPECT_TRUE(ScanInPieces(fits, 4096).ended);
}

TEST(RequestText, HasTheFormOfEachRoute) {
    HeaderHandler headers("Agent");
    uint64_t length = 17;
    struct Case {
        const char* name;
        RequestTextParts parts;
        std::string expected;
    };
    const std::string tail = "Host: h\r\nAccept: */*\r\nUser-Agent: (Agent 7.1.8.13)\r\n\r\n";
    const Case cases[] = {
        {"direct", {"GET", "h", 8080, "/a?b=c", false, false, false, nullptr, "", "Basic cA==", &headers},
         "GET /a?b=c HTTP/1.0\r\nConnection: Keep-Alive\r\n" + tail},
        {"proxy other port", {"GET", "h", 8080, "/a?b=c", false, false, true, nullptr, "", "", &headers},
         "GET http://h:8080/a?b=c HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\n" + tail},
        {"proxy port 80", {"GET", "h", 80, "/x", false, false, true, nullptr, "", "Basic cA==", &headers},
         "GET http://h/x HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\nHost: h\r\nAccept: */*\r\n"
         "Proxy-Authorization: Basic cA==\r\nUser-Agent: (Agent 7.1.8.13)\r\n\r\n"},
        {"proxy tls 443 inside tunnel", {"GET", "h", 443, "/x", true, false, true, nullptr, "Basic cw==", "Basic cA==", &headers},
         "GET https://h/x HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\nHost: h\r\nAccept: */*\r\n"
         "Authorization: Basic cw==\r\nUser-Agent: (Agent 7.1.8.13)\r\n\r\n"},
        {"proxy tls other port", {"GET", "h", 8443, "/x", true, false, true, nullptr, "", "", &headers},
         "GET https://h:8443/x HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\n" + tail},
        {"connect", {"GET", "h", 443, "/x", false, true, true, nullptr, "", "Basic cA==", &headers},
         "CONNECT h:443 HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\nHost: h\r\nAccept: */*\r\n"
         "Proxy-Authorization: Basic cA==\r\nUser-Agent: (Agent 7.1.8.13)\r\n\r\n"},
        {"post direct", {"POST", "h", 80, "/p", false, false, false, &length, "", "", &headers},
         "POST /p HTTP/1.0\r\nConnection: Keep-Alive\r\nContent-Length: 17\r\n" + tail},
        {"post proxy", {"POST", "h", 81, "/p", false, false, true, &length, "", "", &headers},
         "POST http://h:81/p HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\nContent-Length: 17\r\n" + tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildRequestText(c.parts), c.expected);
    }
}

TEST(RequestText, LoopbackBypassComparesWholeHosts) {
    EXPECT_FALSE(ExchangeUsesProxy("proxy", "127.0.0.1"));
    EXPECT_FALSE(ExchangeUsesProxy("proxy", "127.0.0.15"));
    EXPECT_FALSE(ExchangeUsesProxy("proxy", "127.1.2.3"));
    EXPECT_TRUE(ExchangeUsesProxy("proxy", "127.0.0.1.example.com"));
    EXPECT_TRUE(ExchangeUsesProxy("proxy", "127.0.0.1x"));
    EXPECT_TRUE(ExchangeUsesProxy("proxy", "localhost"));
    EXPECT_FALSE(ExchangeUsesProxy("", "example.com"));
    EXPECT_FALSE(ExchangeUsesProxy(nullptr, "example.com"));
}

TEST(AuthenticationHandler, EncodesBasicCredentialsLikePython) {
    AuthenticationHandler handler;
    const std::vector<std::pair<std::string, std::string>> credentials = {
        {"u", "pw"}, {"ab", "c"}, {"us\xe9r\xff", "p:w"}, {std::string(120, 'x'), std::string(133, 'y')}};
    for (const auto& [user, password] : credentials) {
        SCOPED_TRACE(user);
        char out[512];
        ASSERT_TRUE(handler.EncodeBasicAuthorization(out, sizeof out, user.c_str(), password.c_str()));
        testsupport::ProcessResult oracle = testsupport::RunCommand(
            std::string(ZIV_PYTHON) + " -c 'import base64,sys; sys.stdout.write(base64.b64encode(sys.stdin.buffer.read()).decode())'",
            user + ":" + password);
        EXPECT_EQ(std::string(out), "Basic " + oracle.output);
    }
    char out[512];
    EXPECT_FALSE(handler.EncodeBasicAuthorization(out, sizeof out, std::string(127, 'x').c_str(), std::string(127, 'y').c_str()));
    EXPECT_FALSE(handler.EncodeBasicAuthorization(out, 10, "user", "password"));
    EXPECT_FALSE(handler.EncodeBasicAuthorization(nullptr, 10, "u", "p"));
    ASSERT_TRUE(handler.EncodeBasicAuthorization(out, sizeof out, "u", "pw"));
    EXPECT_STREQ(out, "Basic dTpwdw==");
    ASSERT_TRUE(handler.EncodeBasicAuthorization(out, sizeof out, "a", "b"));
    EXPECT_STREQ(out, "Basic YTpi");
}

TEST(AuthenticationHandler, AnswersOnlyBasicChallengesWithTheRightCredentials) {
    AuthenticationHandler handler;
    handler.Set("pu", "pp", "su", "sp", "proxy", 3128);
    char out[1024];
    char realm[1024];
    ASSERT_TRUE(handler.GetAuthorization("Basic realm=\"Z Z\", charset=x", "h", "/", out, sizeof out, realm, sizeof realm, true, 401));
    EXPECT_STREQ(out, "Basic c3U6c3A=");
    EXPECT_STREQ(realm, "\"Z Z\"");
    ASSERT_TRUE(handler.GetAuthorization("Negotiate, BASIC", "h", "/", out, sizeof out, realm, sizeof realm, true, 407));
    EXPECT_STREQ(out, "Basic cHU6cHA=");
    EXPECT_FALSE(handler.GetAuthorization("Digest realm=\"x\"", "h", "/", out, sizeof out, realm, sizeof realm, true, 401));
    EXPECT_FALSE(handler.GetAuthorization("Basic", "h", "/", out, sizeof out, realm, sizeof realm, false, 401));
    EXPECT_FALSE(handler.GetAuthorization(nullptr, "h", "/", out, sizeof out, realm, sizeof realm, true, 401));
    AuthenticationHandler noServerUser;
    noServerUser.Set("pu", "pp", "", "", "proxy", 3128);
    EXPECT_FALSE(noServerUser.GetAuthorization("Basic", "h", "/", out, sizeof out, realm, sizeof realm, true, 401));
}

TEST(AuthenticationHandler, SetKeepsEverythingForTheSameProxy) {
    AuthenticationHandler handler;
    handler.Set("pu", "pp", "first", "one", "proxy", 3128);
    handler.proxyAuthorization = "Basic kept";
    handler.Set("pu", "pp", "second", "two", "proxy", 3128);
    EXPECT_EQ(handler.serverUser, "first");
    EXPECT_EQ(handler.proxyAuthorization, "Basic kept");
    handler.Set("pu", "pp", "second", "two", "proxy", 8080);
    EXPECT_EQ(handler.serverUser, "second");
    EXPECT_TRUE(handler.proxyAuthorization.IsEmpty());
}

TEST(HeaderHandler, WritesThrottleAndUserAgentLines) {
    HeaderHandler plain("");
    Stringy lines;
    plain.ProcessRequestHeader(lines);
    EXPECT_EQ(lines, "User-Agent: ( 7.1.8.13)\r\n");

    HeaderHandler throttled("Agent");
    throttled.m_limitBytesPerSecond = 5000;
    throttled.m_throttleGroup = "g1";
    throttled.m_dynamicThrottle = true;
    throttled.m_dynamicMaxBytesPerSecond = 9;
    throttled.m_dynamicMinBytesPerSecond = 1;
    throttled.m_dynamicPercentage = 50;
    Stringy all;
    throttled.ProcessRequestHeader(all);
    EXPECT_EQ(all,
              "x-ziv-download-bytespersecond:5000\r\nx-ziv-download-throttlegroup:g1\r\n"
              "x-ziv-dynamic-enabled: 1\r\nx-ziv-dynamic-maxbytespersecond:9\r\n"
              "x-ziv-dynamic-minbytespersecond:1\r\nx-ziv-dynamic-percentage:50\r\n"
              "User-Agent: (Agent 7.1.8.13)\r\n");
}

uint32_t g_announced = 0;

TEST(HeaderHandler, ReadsLengthStatusAndBackChannel) {
    g_announced = 0;
    HeaderHandler handler("a", [](uint32_t length) { g_announced = length; });
    handler.ProcessResponseHeader("http/1.0 206 partial\rcontent-length: 77\rx-ziv-sendbackchannel: 1\r");
    EXPECT_EQ(handler.m_httpStatus, 206u);
    EXPECT_EQ(handler.m_contentLength, 77u);
    EXPECT_EQ(g_announced, 77u);
    EXPECT_TRUE(handler.m_sendBackChannel);
    handler.ProcessResponseHeader("http/1.0 200 ok\rcontent-length: 0\r");
    EXPECT_TRUE(handler.m_zeroLength);
    EXPECT_FALSE(handler.m_sendBackChannel);
}

TEST(ReplaceRequestHeaderHandler, CapturesAtLineStartsOnly) {
    ReplaceRequestHeaderHandler handler("x-value:", "");
    handler.ProcessResponseHeader("http/1.0 200 ok\rx-other-x-value: no\rx-value: \t yes it is\rdate: today\r");
    EXPECT_EQ(handler.CapturedValue(), "yes it is");
    EXPECT_EQ(handler.Date(), "today");
    Stringy lines;
    handler.ProcessRequestHeader(lines);
    EXPECT_EQ(lines, "User-Agent: Tavrel GetPostHTTP\r\n");

    ReplaceRequestHeaderHandler status("", "X-Mine: 1\r\n");
    status.ProcessResponseHeader("http/1.0 200 ok\rx: y\r");
    EXPECT_EQ(status.CapturedValue(), "http/1.0 200 ok");
    Stringy own;
    status.ProcessRequestHeader(own);
    EXPECT_EQ(own, "X-Mine: 1\r\n");
}

SimulatedClock gClock;

class SocketPair : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, m_sockets), 0); }
    void TearDown() override {
        close(m_sockets[0]);
        if (m_sockets[1] >= 0) close(m_sockets[1]);
    }
    std::string Drain() {
        if (m_sockets[1] < 0) return std::string();
        char buffer[65536];
        ssize_t got = recv(m_sockets[1], buffer, sizeof buffer, MSG_DONTWAIT);
        return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
    }
    int m_sockets[2];
};

TEST_F(SocketPair, ReportsEachReadAsAWholeRecord) {
    gClock.SetElapsed(TimeMark(1000));
    ClockOverride clock(gClock);
    SocketReaderWriter reader;
    std::string headers(100, 'h');
    send(m_sockets[1], headers.data(), headers.size(), 0);
    char buffer[8192];
    ASSERT_EQ(reader.Read(false, m_sockets[0], buffer, 4096, false), 100);
    EXPECT_EQ(Drain(), "");
    std::string body(4096 - 100 + 1000, 'b');
    send(m_sockets[1], body.data(), 3996, 0);
    gClock.SetElapsed(TimeMark(1000 + 0x01020304));
    ASSERT_EQ(reader.Read(false, m_sockets[0], buffer, 4096, true), 3996);
    EXPECT_EQ(Drain(), std::string("\0\0\0\x10\0\x01\x02\x03\x04", 9));
    send(m_sockets[1], body.data(), 1000, 0);
    gClock.SetElapsed(TimeMark(1000 + 5));
    ASSERT_EQ(reader.Read(false, m_sockets[0], buffer, 4096, true), 1000);
    EXPECT_EQ(Drain(), std::string("\0\0\x03\xe8\0\0\0\x05", 8));
    EXPECT_EQ(reader.Reported(), 5096u);
}

TEST_F(SocketPair, DropsWholeRecordsWhenSendsFail) {
    SocketReaderWriter reader;
    char buffer[16];
    send(m_sockets[1], "x", 1, 0);
    ASSERT_EQ(reader.Read(false, m_sockets[0], buffer, sizeof buffer, false), 1);
    close(m_sockets[1]);
    m_sockets[1] = -1;
    // Every read now sees the close and every send fails: the start byte and
    // whole records (count 0, the closing read) pile up.
    for (int i = 0; i < 200; ++i) EXPECT_EQ(reader.Read(false, m_sockets[0], buffer, sizeof buffer, true), 0);
    EXPECT_EQ(reader.Pending().Length(), 1u + 127u * 8u);
    EXPECT_EQ((reader.Pending().Length() - 1) % 8, 0u);
}

}  // namespace
