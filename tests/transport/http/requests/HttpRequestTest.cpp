// The request-style HTTP client against real peers on 127.0.0.1: our Python
// test server (plain and TLS, with certificates made by openssl) for the
// request forms, the response shapes, Basic authentication and the back
// channel; tinyproxy for the proxy's Basic authentication and CONNECT.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "transport/http/messages/HeaderHandler.h"
#include "support/HttpTestPeers.h"
#include "support/TestSupport.h"
#include "transport/http/messages/AuthenticationHandler.h"
#include "transport/http/requests/GetStopFunctor.h"
#include "transport/http/connection/HostLookup.h"
#include "transport/http/requests/HttpRequest.h"
#include "transport/http/requests/HttpResult.h"

namespace {

using testsupport::HttpTestServer;
using testsupport::ServerLogEntry;
using testsupport::TempDir;

// The status starts at -1, which no HTTP answer carries, so a status that was never written stands
// out. The body is empty both when the exchange left no file and when it left an empty one.
struct Outcome {
    int result = 1;
    int status = -1;
    std::string body;
};

// Runs one exchange at a time against a server that the test itself starts. gtest builds a new
// fixture object for each test, so the directory and the stop functor don't carry over from one
// test to the next.
class HttpRequestTest : public ::testing::Test {
protected:
    // Writing to a socket that the peer has closed raises SIGPIPE, which by default kills the
    // whole test process. Ignored, it becomes a failed write that the client can report as a
    // result.
    static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN); }

    // Takes the credentials and headers by reference so that a test can inspect proxyAuthorization
    // afterwards, or pass the same object to a second request and see what was kept.
    Outcome Fetch(const std::string& url, AuthenticationHandler& credentials, HeaderHandler& headers) {
        Outcome outcome;
        std::string output = m_dir / "body";
        // Several fetches in one test share this file name. Without the removal, an exchange that
        // writes nothing would seem to have returned the body of the one before it.
        std::remove(output.c_str());
        outcome.result = GetHttpWithProgress(url.c_str(), credentials, output.c_str(), headers, &outcome.status, 10,
                                             nullptr, nullptr, m_stop);
        if (testsupport::PathExists(output)) outcome.body = testsupport::ReadWholeFile(output);
        return outcome;
    }
    // Uses throwaway credentials and headers, so nothing learned in one exchange reaches the next.
    // "Test Agent" reappears in the User-Agent line that the tests compare.
    Outcome Fetch(const std::string& url) {
        AuthenticationHandler credentials;
        HeaderHandler headers("Test Agent");
        return Fetch(url, credentials, headers);
    }
    // The post counterpart of Fetch. The answer goes to a file of its own, so it doesn't overwrite
    // the body of a Fetch in the same test.
    Outcome Send(const std::string& url, const std::string& postFile) {
        AuthenticationHandler credentials;
        HeaderHandler headers("Test Agent");
        Outcome outcome;
        std::string output = m_dir / "answer";
        outcome.result = PostHttpWithProgress(url.c_str(), credentials, postFile.c_str(), output.c_str(), headers,
                                              &outcome.status, 10, nullptr, nullptr, m_stop);
        if (testsupport::PathExists(output)) outcome.body = testsupport::ReadWholeFile(output);
        return outcome;
    }

    TempDir m_dir;
    GetStopFunctor m_stop;
};

TEST_F(HttpRequestTest, SendsTheDirectAndPostFormsExactly) {
    HttpTestServer server;
    // /echo returns the request it received as the body, so comparing the body checks the bytes
    // that went over the wire.
    Outcome get = Fetch(server.URL("/echo?b=c"));
    ASSERT_EQ(get.result, cHttpCompleted);
    EXPECT_EQ(get.status, 200);
    // The comparison covers the whole request, so the order of the header lines counts as well.
    // Host carries no port, although the server's URL has one.
    EXPECT_EQ(get.body,
              "GET /echo?b=c HTTP/1.0\r\nConnection: Keep-Alive\r\nHost: 127.0.0.1\r\nAccept: */*\r\n"
              "User-Agent: (Test Agent 7.1.8.13)\r\n\r\n");

    std::string postFile = m_dir / "post";
    // The body is 12 bytes long: "report=1" is 8, "&x=" is 3 and \xff is 1, which gives the
    // Content-Length below. The \xff isn't valid text, so it shows that the file is sent as raw
    // bytes.
    testsupport::WriteWholeFile(postFile, "report=1&x=\xff");
    Outcome post = Send(server.URL("/echo"), postFile);
    ASSERT_EQ(post.result, cHttpCompleted);
    EXPECT_EQ(post.body,
              "POST /echo HTTP/1.0\r\nConnection: Keep-Alive\r\nContent-Length: 12\r\nHost: 127.0.0.1\r\n"
              "Accept: */*\r\nUser-Agent: (Test Agent 7.1.8.13)\r\n\r\nreport=1&x=\xff");
}

TEST_F(HttpRequestTest, SendsThrottleLinesAndNoProxyCredentialsOnDirectExchanges) {
    HttpTestServer server;
    AuthenticationHandler credentials;
    // A proxy is named, but loopback bypasses it: its stored value must stay unsent.
    credentials.Set("pu", "pp", "", "", "127.0.0.1", static_cast<uint16_t>(server.Port()));
    credentials.proxyAuthorization = "Basic c2VjcmV0";
    HeaderHandler headers("A");
    // Both settings turn into header lines of their own, between Accept and User-Agent. The
    // earlier test leaves them alone and sees neither line.
    headers.m_limitBytesPerSecond = 1000;
    headers.m_throttleGroup = "grp";
    Outcome outcome = Fetch(server.URL("/echo"), credentials, headers);
    ASSERT_EQ(outcome.result, cHttpCompleted);
    // An exact match also proves what is absent: there is no Proxy-Authorization line, and the
    // request line has a bare path instead of an absolute URL.
    EXPECT_EQ(outcome.body,
              "GET /echo HTTP/1.0\r\nConnection: Keep-Alive\r\nHost: 127.0.0.1\r\nAccept: */*\r\n"
              "x-ziv-download-bytespersecond:1000\r\nx-ziv-download-throttlegroup:grp\r\n"
              "User-Agent: (A 7.1.8.13)\r\n\r\n");
}

TEST_F(HttpRequestTest, SendsTheAbsoluteAndConnectFormsToTheProxy) {
    // Our server stands in for the proxy so that it sees our exact bytes.
    HttpTestServer proxy;
    AuthenticationHandler credentials;
    credentials.Set("pu", "pp", "", "", "127.0.0.1", static_cast<uint16_t>(proxy.Port()));
    credentials.proxyAuthorization = "Basic c2VjcmV0";
    HeaderHandler headers("A");
    Outcome plain = Fetch("http://localhost:8080/echo?b=c", credentials, headers);
    ASSERT_EQ(plain.result, cHttpCompleted);
    // Compared with a direct request, the request line holds the full URL with its port, and
    // Proxy-Connection takes the place of Connection. Host still leaves the port out.
    EXPECT_EQ(plain.body,
              "GET http://localhost:8080/echo?b=c HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\nHost: localhost\r\n"
              "Accept: */*\r\nProxy-Authorization: Basic c2VjcmV0\r\nUser-Agent: (A 7.1.8.13)\r\n\r\n");

    // Set again so that CONNECT starts from a known value, whatever the first exchange did to it.
    credentials.proxyAuthorization = "Basic c2VjcmV0";
    Outcome tunnel = Fetch("https://localhost/x", credentials, headers);
    EXPECT_EQ(tunnel.result, cHttpTunnelFailed);
    EXPECT_EQ(tunnel.status, 403);
    std::vector<ServerLogEntry> log = proxy.WaitForLog(2);
    // An assertion rather than an expectation, because log[1] is read next. Entry 0 is the plain
    // request and entry 1 the CONNECT.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].path, "CONNECT");
    EXPECT_EQ(log[1].request,
              "CONNECT localhost:443 HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\nHost: localhost\r\nAccept: */*\r\n"
              "Proxy-Authorization: Basic c2VjcmV0\r\nUser-Agent: (A 7.1.8.13)\r\n\r\n");
    // A tunnel that was refused leaves no credentials to send again.
    EXPECT_TRUE(credentials.proxyAuthorization.IsEmpty());
}

TEST_F(HttpRequestTest, ReadsEveryResponseShape) {
    HttpTestServer server;
    // In rows with a failing result, status and body only fill the columns: the loop moves on
    // before it looks at them.
    struct Case {
        const char* path;
        int result;
        int status;
        std::string body;
    };
    const Case cases[] = {
        {"/barelf", cHttpCompleted, 200, "hello"},
        // Nothing after the host asks for "/".
        {"", cHttpCompleted, 404, "not found"},
        {"/split", cHttpCompleted, 200, "0123456789"},
        {"/nolength", cHttpCompleted, 200, std::string(10000, '\0')},
        {"/nospace", cHttpCompleted, 200, "0123456789"},
        {"/keepopen", cHttpCompleted, 200, "0123456789"},
        {"/status/302", cHttpCompleted, 302, "status 302"},
        {"/status/404", cHttpCompleted, 404, "status 404"},
        {"/truncated", cHttpReceiveFailed, 0, ""},
        {"/badlength", cHttpReceiveFailed, 0, ""},
        {"/endless", cHttpReceiveFailed, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Outcome outcome = Fetch(server.URL(c.path));
        EXPECT_EQ(outcome.result, c.result);
        // After a failed exchange only the result code is checked, so this test promises nothing
        // about the status or a partial body.
        if (c.result != cHttpCompleted) continue;
        EXPECT_EQ(outcome.status, c.status);
        // The 10000 zero bytes in this row of the table are never compared. The real expectation
        // is built here: 1000 times the ten digits, which is 10000 bytes.
        if (std::string(c.path) == "/nolength") {
            std::string expected;
            for (int i = 0; i < 1000; ++i) expected += "0123456789";
            EXPECT_EQ(outcome.body, expected);
        } else {
            EXPECT_EQ(outcome.body, c.body);
        }
    }
    // No second request follows a redirection. (The server logs /keepopen
    // only when it gives up the connection, and /endless not at all.)
    size_t redirects = 0;
    // There are 11 cases, so this waits for 9 entries, leaving out the two named above. Each
    // comparison adds 0 or 1, so the sum counts requests for /status/200, which would appear if
    // the client followed the 302.
    for (const ServerLogEntry& entry : server.WaitForLog(std::size(cases) - 2)) redirects += entry.path == "/status/200";
    EXPECT_EQ(redirects, 0u);
}

TEST_F(HttpRequestTest, RefusesBadURLsWithoutAThread) {
    AuthenticationHandler credentials;
    HeaderHandler headers;
    int status = -1;
    EXPECT_EQ(GetHttpWithProgress("ftp://host/x", credentials, "", headers, &status, 1, nullptr, nullptr, m_stop),
              cHttpBadScheme);
    EXPECT_EQ(GetHttpWithProgress("", credentials, "", headers, &status, 1, nullptr, nullptr, m_stop), cHttpBadURL);
    // A null URL gives the same result as an empty one, so callers may pass either.
    EXPECT_EQ(GetHttpWithProgress(nullptr, credentials, "", headers, &status, 1, nullptr, nullptr, m_stop), cHttpBadURL);
    // The scheme is matched by exact case. "HTTP" counts as an unsupported scheme, not as a
    // malformed URL.
    EXPECT_EQ(GetHttpWithProgress("HTTP://host/x", credentials, "", headers, &status, 1, nullptr, nullptr, m_stop),
              cHttpBadScheme);
    // The result is cHttpPostNotStarted and not a connection error, so a post file that can't be
    // read ends the call before the unused-looking port 1 matters.
    EXPECT_EQ(PostHttpWithProgress("http://127.0.0.1:1/x", credentials, (m_dir / "missing").c_str(), "", headers,
                                   &status, 1, nullptr, nullptr, m_stop),
              cHttpPostNotStarted);
    // A message callback that returns false stops the exchange, and that outcome wins over
    // whatever connecting to the port would have given. The lambda captures nothing, so it can be
    // passed as a plain function pointer.
    EXPECT_EQ(GetHttpWithProgress("http://127.0.0.1:1/x", credentials, "", headers, &status, 1, nullptr,
                                  [](const char*) { return false; }, m_stop),
              cHttpStopped);
}

// What the worker reported through the callbacks of the last exchange; read
// only after the call has returned.
std::vector<std::string> g_messages;
// The callbacks are plain functions that receive no context pointer, so what they record has to
// live at namespace scope. A test clears both vectors before each exchange it records.
std::vector<unsigned long> g_progress;

// Stores the text as a std::string, so the entry doesn't depend on how long the worker's pointer
// stays valid. Returning true lets the exchange go on.
bool RecordMessage(const char* text) {
    g_messages.push_back(text);
    return true;
}

bool RecordProgress(unsigned long bytes) {
    g_progress.push_back(bytes);
    return true;
}

TEST_F(HttpRequestTest, ReportsItsStepsThroughTheCallbacks) {
    HttpTestServer server;
    AuthenticationHandler credentials;
    HeaderHandler headers("A");
    int status = 0;
    g_messages.clear();
    g_progress.clear();
    std::string url = server.URL("/backchannel");
    ASSERT_EQ(GetHttpWithProgress(url.c_str(), credentials, (m_dir / "b").c_str(), headers, &status, 10,
                                  &RecordProgress, &RecordMessage, m_stop),
              cHttpCompleted);
    // The range begin() to begin() + 4 below is only valid with at least four entries, so a
    // shorter list has to end the test here.
    ASSERT_GE(g_messages.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(g_messages.begin(), g_messages.begin() + 4),
              (std::vector<std::string>{"Looking up server", "Connecting to server", "Sending request", "Receiving data"}));
    // Each report gives the body bytes that came before its read.
    ASSERT_FALSE(g_progress.empty());
    // Nothing has been read before the first read, so the first report is 0. By the same rule the
    // last one stays below the full body of 256 * 200 = 51200 bytes: the final read isn't followed
    // by a report of its own.
    EXPECT_EQ(g_progress.front(), 0u);
    EXPECT_TRUE(std::is_sorted(g_progress.begin(), g_progress.end()));
    EXPECT_LT(g_progress.back(), 256u * 200u);

    std::string postFile = m_dir / "post";
    // 10000 bytes make two full chunks of 4096 and a rest of 1808, so the upload needs a short
    // last chunk.
    testsupport::WriteWholeFile(postFile, std::string(10000, 'p'));
    g_messages.clear();
    g_progress.clear();
    url = server.URL("/echo");
    ASSERT_EQ(PostHttpWithProgress(url.c_str(), credentials, postFile.c_str(), (m_dir / "a").c_str(), headers, &status,
                                   10, &RecordProgress, &RecordMessage, m_stop),
              cHttpCompleted);
    // For a post the reports count bytes sent, including the chunk just written: 4096, 8192, then
    // 8192 + 1808 = 10000. The exact match also shows that reading the answer adds no reports, and
    // the last message shows that it announces no "Receiving data" either.
    EXPECT_EQ(g_progress, (std::vector<unsigned long>{4096, 8192, 10000}));
    EXPECT_EQ(g_messages.back(), "Waiting for response");
}

// Stands in for the resolver, so that the failure doesn't depend on the DNS of the machine that
// runs the test.
bool NeverResolves(const char*, in_addr&) { return false; }

TEST_F(HttpRequestTest, ReportsAFailedLookup) {
    HostLookupOverride lookup(&NeverResolves);
    EXPECT_EQ(Fetch("http://nowhere.invalid/x").result, cHttpLookupFailed);
    // A dotted address never goes to the resolver.
    HttpTestServer server;
    EXPECT_EQ(Fetch(server.URL("/status/200")).result, cHttpCompleted);
}

TEST_F(HttpRequestTest, AnswersABasicChallengeOnce) {
    HttpTestServer server;
    // The last field is the number of requests the server should see for the row: 2 when the
    // challenge is answered, 1 when the client has nothing it can answer with.
    struct Case {
        const char* name;
        const char* path;
        const char* user;
        const char* password;
        int result;
        int status;
        size_t requests;
    };
    // Wrong credentials also make exactly two requests: the second 401 ends the exchange instead
    // of starting another try. A digest challenge isn't answered even though a user and password
    // are set.
    const Case cases[] = {
        {"right credentials", "/basic", "user", "s3cret", cHttpCompleted, 200, 2},
        {"wrong credentials", "/basic", "user", "wrong", cHttpAuthenticationFailed, 401, 2},
        {"no credentials", "/basic", "", "", cHttpAuthenticationFailed, 401, 1},
        {"digest only", "/digest", "user", "s3cret", cHttpAuthenticationFailed, 401, 1},
    };
    // The server's log keeps growing over all cases, so each case starts reading at this index.
    // The totals run 2, 4, 5, 6.
    size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New credentials for each case, so that nothing kept from an earlier answer can travel
        // with the first request.
        AuthenticationHandler credentials;
        credentials.Set("", "", c.user, c.password, "", 0);
        HeaderHandler headers("A");
        Outcome outcome = Fetch(server.URL(c.path), credentials, headers);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.status, c.status);
        std::vector<ServerLogEntry> log = server.WaitForLog(seen + c.requests);
        EXPECT_EQ(log.size(), seen + c.requests);
        // The expectation above doesn't stop the test when it fails, so the size is checked again
        // before two entries are indexed.
        if (c.requests == 2 && log.size() >= seen + 2) {
            // The first request goes out without credentials; they are sent only after the server
            // has asked for them.
            EXPECT_EQ(log[seen].request.find("Authorization:"), std::string::npos);
            // The leading line break ties the match to the start of a header line, so
            // "Proxy-Authorization: Basic " wouldn't satisfy it.
            EXPECT_NE(log[seen + 1].request.find("\r\nAuthorization: Basic "), std::string::npos);
        }
        // Takes the real size rather than adding the expected count, so one case with a wrong
        // count doesn't shift the entries of those after it.
        seen = log.size();
    }
}

// A caller that knows the body's size bounds it: the first chunk past the
// bound ends the exchange, nothing of the body stays on disk, and the
// server gets to send little more than the socket buffers hold. A body of
// exactly the bound is whole, and a challenge's body is not the content.
TEST_F(HttpRequestTest, StopsABodyPastItsBoundAndDeletesWhatItWrote) {
    HttpTestServer server;
    struct Case {
        const char* path;
        uint64_t limit;
        int result;
        size_t bodySize;  // of the output file; 0: none left
    };
    // The two /nolength rows sit on either side of the edge: its body has 10000 bytes, so a bound
    // of 10000 completes and 9999 fails. The 1 MiB row lets data within the bound reach the file
    // before the excess shows, so there is something to delete.
    const Case cases[] = {
        {"/flood", 3, cHttpBodyTooLong, 0},
        {"/flood-announced", 3, cHttpBodyTooLong, 0},
        {"/flood", 1 << 20, cHttpBodyTooLong, 0},
        {"/nolength", 10000, cHttpCompleted, 10000},
        {"/nolength", 9999, cHttpBodyTooLong, 0},
        {"/basic", 7, cHttpCompleted, 7},
    };
    // Loopback socket buffers hold a few MiB; the flood sends 256 MiB when
    // nobody stops reading.
    constexpr uint64_t cSocketSlack = 32u << 20;
    size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " bound " + std::to_string(c.limit));
        AuthenticationHandler credentials;
        credentials.Set("", "", "user", "s3cret", "", 0);
        HeaderHandler headers("A");
        headers.m_bodyByteLimit = c.limit;
        const std::string output = m_dir / "body";
        // The row that completes with 10000 bytes leaves its file behind. Without this removal the
        // next row, which expects no file, could fail because of that leftover.
        std::remove(output.c_str());
        int status = 0;
        const int result = GetHttpWithProgress(server.URL(c.path).c_str(), credentials, output.c_str(), headers,
                                               &status, 10, nullptr, nullptr, m_stop);
        EXPECT_EQ(result, c.result);
        // A size of 0 means that the file itself must be gone; an empty file would fail here.
        if (c.bodySize == 0) {
            EXPECT_FALSE(testsupport::PathExists(output));
        } else {
            ASSERT_TRUE(testsupport::PathExists(output));
            EXPECT_EQ(testsupport::ReadWholeFile(output).size(), c.bodySize);
        }
        // /basic is challenged first, so it logs two requests where the other paths log one.
        const size_t requests = std::string(c.path) == "/basic" ? 2 : 1;
        const std::vector<ServerLogEntry> log = server.WaitForLog(seen + requests);
        ASSERT_EQ(log.size(), seen + requests);
        // With a bound of 3, the server must have sent less than 3 bytes plus 32 MiB. That is far
        // below the 256 MiB it sends to a client that keeps reading, so the check tells a client
        // that stops early from one that reads on and discards.
        if (c.result == cHttpBodyTooLong && std::string(c.path).starts_with("/flood")) {
            EXPECT_LT(log.back().sent, c.limit + cSocketSlack);
        }
        seen = log.size();
    }
    std::remove((m_dir / "body").c_str());
}

TEST_F(HttpRequestTest, CapturesANamedHeader) {
    HttpTestServer server;
    AuthenticationHandler credentials;
    char value[64];
    int status = 0;
    std::string url = server.URL("/header");
    // The name to look for is given in lower case and with its colon. The value comes back without
    // the name and the space that follows it.
    ASSERT_EQ(GetHttp(url.c_str(), (m_dir / "b").c_str(), "x-ziv-test-value:", value, sizeof value, &status, 10, m_stop,
                      credentials),
              cHttpCompleted);
    EXPECT_STREQ(value, "captured value");
    ASSERT_EQ(GetHttp(url.c_str(), (m_dir / "b").c_str(), "X-Ziv-Test-Value:", value, sizeof value, &status, 10, m_stop,
                      credentials),
              cHttpCompleted);
    // The mixed-case name finds nothing, because the names it is compared with have been
    // lower-cased. The buffer still held "captured value" from the first call, so this also shows
    // that a miss empties it.
    EXPECT_STREQ(value, "");
    // The 7 is the length of "/header", which is swapped for "/echo" in the string itself. The
    // extra header string brings its own line ending. An empty name matches at the start of the
    // header block, so the value is the status line.
    ASSERT_EQ(GetHttpWithHeaders(url.replace(url.find("/header"), 7, "/echo").c_str(), (m_dir / "b").c_str(), "", value,
                                 sizeof value, &status, "X-Mine: 1\r\n", 10, m_stop, credentials),
              cHttpCompleted);
    // The header block reaches the hooks lower-cased.
    EXPECT_STREQ(value, "http/1.0 200 x");
    // The blank line directly after X-Mine shows that extra headers go last in the request, with
    // their case unchanged.
    EXPECT_NE(testsupport::ReadWholeFile(m_dir / "b").find("\r\nX-Mine: 1\r\n\r\n"), std::string::npos);
}

TEST_F(HttpRequestTest, SendsBackChannelRecordsTheServerCanRead) {
    HttpTestServer server;
    Outcome outcome = Fetch(server.URL("/backchannel"));
    ASSERT_EQ(outcome.result, cHttpCompleted);
    EXPECT_EQ(outcome.body.size(), 256u * 200u);
    std::vector<ServerLogEntry> log = server.WaitForLog(1);
    ASSERT_EQ(log.size(), 1u);
    // The stream is one zero byte followed by records of 8 bytes, each made of two 32-bit numbers
    // with the high byte first: a byte count, then a time.
    const std::string& channel = log[0].backChannel;
    ASSERT_FALSE(channel.empty());
    EXPECT_EQ(channel[0], '\0');
    // A stream with two records is 1 + 2 * 8 = 17 bytes long. Since a partial record ends the test
    // here, the loop below can read 8 bytes at each step without passing the end.
    ASSERT_EQ((channel.size() - 1) % 8, 0u);
    uint64_t total = 0;
    uint32_t previousTime = 0;
    for (size_t at = 1; at < channel.size(); at += 8) {
        // Builds the number from four bytes, high byte first: 00 00 02 00 gives 512. The cast to
        // unsigned char matters because a plain char may be signed, and a byte of 0x80 or more
        // would then fill the upper bits with ones.
        auto field = [&](size_t offset) {
            uint32_t value = 0;
            for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(channel[at + offset + i]);
            return value;
        };
        // The counts are increments, not running totals, so they have to be added up before they
        // can be compared with the server's own figure.
        total += field(0);
        // Two records may carry the same time, but a later one must not go back.
        EXPECT_GE(field(4), previousTime);
        previousTime = field(4);
    }
    EXPECT_EQ(total, log[0].sent);
}

// Inherits the Fetch helpers and adds certificates, which are made once for the suite and shared
// by its tests.
class HttpsTest : public HttpRequestTest {
protected:
    // This static function hides the one in the base class, so the base version doesn't run for
    // this suite and SIGPIPE has to be ignored here again.
    static void SetUpTestSuite() {
        signal(SIGPIPE, SIG_IGN);
        s_certificates = new TempDir;
        testsupport::MakeTestCertificates(s_certificates->Path());
    }
    static void TearDownTestSuite() {
        delete s_certificates;
        s_certificates = nullptr;
    }
    // OverrideHttps is a free function, so what it sets isn't undone when the fixture object goes
    // away. That is why TearDown calls it again after each test.
    void SetUp() override { OverrideHttps((*s_certificates / "ca.pem").c_str()); }
    void TearDown() override { OverrideHttps(""); }
    // Dereferences the shared directory, so it may be called only between the suite's set-up and
    // tear-down.
    static std::string Certificates(const std::string& name) { return *s_certificates / name; }

    // Static because each test runs in its own fixture object, while the certificates have to
    // outlive them all.
    static TempDir* s_certificates;
};

TempDir* HttpsTest::s_certificates = nullptr;

TEST_F(HttpsTest, VerifiesTheServerFully) {
    struct Case {
        const char* certificate;
        const char* host;
        int result;
    };
    // The good certificate has to hold for the name and for the numeric address. The other three
    // must fail in the handshake, before any request is answered.
    const Case cases[] = {
        {"good", "localhost", cHttpCompleted},
        {"good", "127.0.0.1", cHttpCompleted},
        {"wronghost", "localhost", cHttpTlsHandshakeFailed},
        {"expired", "localhost", cHttpTlsHandshakeFailed},
        {"selfsigned", "localhost", cHttpTlsHandshakeFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.certificate) + " as " + c.host);
        // A server gets its certificate when it is constructed, so each row needs a server of its
        // own.
        HttpTestServer server(Certificates(std::string(c.certificate) + ".pem"),
                              Certificates(std::string(c.certificate) + ".key"));
        Outcome outcome = Fetch(server.URL("/echo", c.host));
        EXPECT_EQ(outcome.result, c.result);
        if (c.result == cHttpCompleted) {
            EXPECT_EQ(outcome.status, 200);
            // rfind with position 0 can match only at the very start, so this is a "starts with"
            // test.
            EXPECT_EQ(outcome.body.rfind("GET /echo HTTP/1.0\r\n", 0), 0u);
        }
    }
}

TEST_F(HttpsTest, ReadsAsOverTcp) {
    HttpTestServer server(Certificates("good.pem"), Certificates("good.key"));
    EXPECT_EQ(Fetch(server.URL("/truncated", "localhost")).result, cHttpReceiveFailed);
    Outcome split = Fetch(server.URL("/split", "localhost"));
    EXPECT_EQ(split.result, cHttpCompleted);
    EXPECT_EQ(split.body, "0123456789");
    Outcome channel = Fetch(server.URL("/backchannel", "localhost"));
    EXPECT_EQ(channel.result, cHttpCompleted);
    // The log follows the order of the fetches: /truncated, /split, /backchannel. Entry 2 is
    // therefore the one with the records.
    std::vector<ServerLogEntry> log = server.WaitForLog(3);
    ASSERT_EQ(log.size(), 3u);
    uint64_t total = 0;
    const std::string& records = log[2].backChannel;
    // Starts at 1 to pass over the leading zero byte and reads only the count of each 8-byte
    // record. The condition leaves out an incomplete record at the end.
    for (size_t at = 1; at + 8 <= records.size(); at += 8) {
        uint32_t count = 0;
        for (size_t i = 0; i < 4; ++i) count = (count << 8) | static_cast<unsigned char>(records[at + i]);
        total += count;
    }
    EXPECT_EQ(total, log[2].sent);
}

TEST_F(HttpsTest, GoesThroughTheProxyTunnelWithBasicAuthentication) {
    HttpTestServer origin(Certificates("good.pem"), Certificates("good.key"));
    // The last argument is the port to which the proxy allows CONNECT. The second server below
    // listens on another port, which is what gets it refused.
    testsupport::TinyProxy proxy("puser", "ppass", origin.Port());
    AuthenticationHandler credentials;
    credentials.Set("puser", "ppass", "", "", "127.0.0.1", static_cast<uint16_t>(proxy.Port()));
    HeaderHandler headers("A");

    Outcome first = Fetch(origin.URL("/echo", "localhost"), credentials, headers);
    ASSERT_EQ(first.result, cHttpCompleted);
    EXPECT_EQ(first.status, 200);
    // Inside the tunnel the origin sees the request, never the proxy's credentials.
    EXPECT_EQ(first.body.rfind("GET https://localhost:" + std::to_string(origin.Port()) + "/echo HTTP/1.0\r\n", 0), 0u);
    EXPECT_EQ(first.body.find("Proxy-Authorization"), std::string::npos);
    // The client stored this value itself while it answered the proxy's challenge; the test set
    // only the user and password.
    EXPECT_EQ(credentials.proxyAuthorization, "Basic cHVzZXI6cHBhc3M=");

    // CONNECT to a port the proxy does not allow: refused with 403.
    HttpTestServer other(Certificates("good.pem"), Certificates("good.key"));
    Outcome refused = Fetch(other.URL("/echo", "localhost"), credentials, headers);
    EXPECT_EQ(refused.result, cHttpTunnelFailed);
    EXPECT_EQ(refused.status, 403);
}

TEST_F(HttpRequestTest, KeepsTheProxyAuthorizationUntilAFailure) {
    HttpTestServer origin;
    testsupport::TinyProxy proxy("puser", "ppass", 0);
    AuthenticationHandler credentials;
    credentials.Set("puser", "ppass", "", "", "127.0.0.1", static_cast<uint16_t>(proxy.Port()));
    HeaderHandler headers("A");
    std::string base = "http://localhost:" + std::to_string(origin.Port());

    Outcome first = Fetch(base + "/status/200", credentials, headers);
    ASSERT_EQ(first.result, cHttpCompleted);
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(credentials.proxyAuthorization, "Basic cHVzZXI6cHBhc3M=");

    // The stored value goes with the first request: no second 407 round.
    Outcome second = Fetch(base + "/status/404", credentials, headers);
    EXPECT_EQ(second.result, cHttpCompleted);
    EXPECT_EQ(second.status, 404);
    // A 404 counts as a completed exchange for the result, yet as a failure for the stored value,
    // which is dropped. The 200 before it left the value in place.
    EXPECT_TRUE(credentials.proxyAuthorization.IsEmpty());

    AuthenticationHandler wrong;
    wrong.Set("puser", "nope", "", "", "127.0.0.1", static_cast<uint16_t>(proxy.Port()));
    Outcome refused = Fetch(base + "/status/200", wrong, headers);
    // tinyproxy answers a wrong second try with 401, which has no server
    // credentials to answer it either.
    EXPECT_EQ(refused.result, cHttpAuthenticationFailed);
    EXPECT_NE(refused.status, 200);
    // The two entries are the 200 and the 404. Requests that the proxy challenged or refused never
    // reached the origin.
    EXPECT_EQ(origin.WaitForLog(2).size(), 2u);
}

TEST_F(HttpRequestTest, PostsThroughTheProxyOnceItsChallengeIsAnswered) {
    // tinyproxy answers a POST without credentials with 407 before it reads
    // the body, then resets the connection: a small body has all been sent
    // by then (the reset cuts the answer), a large one is cut while it goes.
    HttpTestServer origin;
    testsupport::TinyProxy proxy("puser", "ppass", 0);
    const std::string url = "http://localhost:" + std::to_string(origin.Port()) + "/echo";
    // Counts the posts that should have reached the origin over both sizes: 1 after the small
    // body, 2 after the large one. The first, challenged try ends at the proxy and doesn't count.
    size_t requests = 0;
    for (size_t size : {size_t{100000}, size_t{8} << 20}) {
        SCOPED_TRACE(size);
        const std::string postFile = m_dir / "post";
        const std::string body(size, 'p');
        testsupport::WriteWholeFile(postFile, body);
        const std::string answer = m_dir / "answer";
        std::remove(answer.c_str());
        HeaderHandler headers("A");
        // New credentials for each size, so that the large body meets the challenge too instead of
        // profiting from a value kept by the small one.
        AuthenticationHandler credentials;
        credentials.Set("puser", "ppass", "", "", "127.0.0.1", static_cast<uint16_t>(proxy.Port()));
        int status = 0;
        EXPECT_EQ(PostHttpWithProgress(url.c_str(), credentials, postFile.c_str(), answer.c_str(), headers, &status,
                                       30, nullptr, nullptr, m_stop),
                  cHttpCompleted);
        EXPECT_EQ(status, 200);
        EXPECT_EQ(credentials.proxyAuthorization, "Basic cHVzZXI6cHBhc3M=");
        const std::string echoed = testsupport::PathExists(answer) ? testsupport::ReadWholeFile(answer) : "";
        // The subtraction below is unsigned and would wrap round to a huge offset if the answer
        // were shorter than the body. A missing file reads as an empty string and ends the test
        // here as well.
        ASSERT_GE(echoed.size(), body.size());
        EXPECT_EQ(echoed.rfind("POST ", 0), 0u) << echoed.substr(0, 200);
        // Compares only the tail, since the echo puts the request line and headers before the
        // body. It shows that the retry sent the file again from its beginning.
        EXPECT_EQ(echoed.compare(echoed.size() - body.size(), body.size(), body), 0);
        ++requests;
        // The origin logs a request after it has answered it.
        EXPECT_EQ(origin.WaitForLog(requests).size(), requests);

        // A wrong password: refused after one answered challenge, nothing
        // reaches the origin.
        AuthenticationHandler wrong;
        wrong.Set("puser", "nope", "", "", "127.0.0.1", static_cast<uint16_t>(proxy.Port()));
        EXPECT_EQ(PostHttpWithProgress(url.c_str(), wrong, postFile.c_str(), answer.c_str(), headers, &status, 30,
                                       nullptr, nullptr, m_stop),
                  cHttpAuthenticationFailed);
        // The variable still held 200 from the successful post, so this also shows that the
        // refused call wrote a status of its own.
        EXPECT_NE(status, 200);
        EXPECT_EQ(origin.Log().size(), requests);
    }
}

}  // namespace
