// What of a URL reaches the wire, through both HTTP clients (the
// handler-driven HttpGet and the request-style GetHttpWithProgress): a host
// or path with a control byte, a space or DEL, or a host that is no name or
// IPv4 address, is refused before a connection is opened, directly and
// through a proxy; good URLs (percent-encoded line breaks, IPv4 literals,
// names with '-' and '_') go out byte for byte as written. The peer is
// tests/transport/recording_listener.py on 127.0.0.1, which records every
// connection it accepts and every byte it is sent.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "runtime/files/FileDescriptor.h"
#include "support/HexText.h"
#include "support/PeerProcess.h"
#include "support/TestSupport.h"
#include "transport/http/messages/AuthenticationHandler.h"
#include "transport/http/requests/GetStopFunctor.h"
#include "transport/http/messages/HeaderHandler.h"
#include "transport/http/connection/HostLookup.h"
#include "transport/http/downloads/HttpErrors.h"
#include "transport/http/downloads/HttpGet.h"
#include "transport/http/downloads/HttpHandlerBase.h"
#include "transport/http/requests/HttpRequest.h"
#include "transport/http/requests/HttpResult.h"
#include "transport/http/messages/HttpTarget.h"

namespace {

using testsupport::PeerProcess;
using testsupport::TempDir;

// recording_listener.py, stopped when the object goes. Settle() tells what
// reached it since the last call: it sends a marker request of its own, waits
// for the marker's record and for every connection accepted before it, and
// returns the bytes of each of those (markers left out).
class RecordingListener {
public:
    RecordingListener() {
        std::vector<std::string> argv{ZIV_PYTHON, std::string(ZIV_TEST_SOURCE_DIR) + "/transport/recording_listener.py",
                                      m_dir / "connections.log"};
        m_process = std::make_unique<PeerProcess>(argv, true);
        const std::string& line = m_process->FirstLine();
        if (line.rfind("PORT ", 0) != 0) throw std::runtime_error("recording listener said: " + line);
        m_port = std::stoi(line.substr(5));
    }

    int Port() const { return m_port; }

    std::vector<std::string> Settle() {
        const std::string marker = "MARKER " + std::to_string(m_markers++) + "\r\n\r\n";
        SendMarker(marker);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            std::map<int, std::string> records = Records();
            int markerNumber = -1;
            for (const auto& [number, bytes] : records) {
                if (bytes == marker) markerNumber = number;
            }
            bool complete = markerNumber >= 0;
            for (int n = m_settled; complete && n < markerNumber; ++n) complete = records.count(n) != 0;
            if (complete) {
                std::vector<std::string> arrived;
                for (int n = m_settled; n < markerNumber; ++n) {
                    if (records[n].rfind("MARKER ", 0) != 0) arrived.push_back(records[n]);
                }
                m_settled = markerNumber + 1;
                return arrived;
            }
            if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the marker never arrived");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

private:
    std::map<int, std::string> Records() const {
        std::map<int, std::string> records;
        const std::string log = m_dir / "connections.log";
        for (const std::vector<std::string>& fields : testsupport::ReadTabSeparatedLines(log, 2)) {
            records[std::stoi(fields[0])] = testsupport::Unhex(fields[1]);
        }
        return records;
    }

    // Our own connection, so that its record orders everything before it.
    void SendMarker(const std::string& marker) const {
        FileDescriptor held(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!held.IsOpen()) throw std::runtime_error("no socket for the marker");
        const int socketNumber = held.Get();
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(m_port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(socketNumber, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("the marker cannot connect");
        }
        if (send(socketNumber, marker.data(), marker.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(marker.size())) {
            throw std::runtime_error("the marker cannot be sent");
        }
        char buffer[256];
        while (recv(socketNumber, buffer, sizeof buffer, 0) > 0) {
        }
    }

    TempDir m_dir;
    std::unique_ptr<PeerProcess> m_process;
    int m_port = 0;
    int m_settled = 0;
    int m_markers = 0;
};

// Every name resolves to loopback, so that a host the clients wrongly let
// through still reaches the listener; the names asked are kept.
std::mutex g_lookupLock;
std::vector<std::string> g_lookups;

bool LoopbackLookup(const char* name, in_addr& address) {
    std::lock_guard<std::mutex> hold(g_lookupLock);
    g_lookups.push_back(name);
    address.s_addr = htonl(INADDR_LOOPBACK);
    return true;
}

std::vector<std::string> TakeLookups() {
    std::lock_guard<std::mutex> hold(g_lookupLock);
    std::vector<std::string> names;
    names.swap(g_lookups);
    return names;
}

// A handler that adds no request lines of its own, so the request text is
// the client's alone.
class PlainHandler : public HttpHandlerBase {
public:
    explicit PlainHandler(std::string url) : m_url(std::move(url)) {}
    const char* URLText() override { return m_url.c_str(); }
    void ProcessRequestHeader(Stringy&) override {}
    void ProcessResponseHeader(const char*) override {}
    void SetHttpStatus(int) override {}
    void SetContentLength(uint64_t) override {}
    void SetHeadersDone() override {}
    void ReceiveStart() override {}
    void Receive(const char*, unsigned long) override {}
    void ReceiveEnd() override {}
    void ProgressSetMessage(const char*) override {}
    void GetStop() override {}

private:
    std::string m_url;
};

// The request-style client's POST forms its target as its GET does; it is
// tried with bad URLs only, since its body may come after the header block
// that the listener records.
enum class Client { cHandlerDriven, cRequestStyle, cRequestStylePost };
enum class Route { cDirect, cProxy };

const char* ClientName(Client client) {
    switch (client) {
    case Client::cHandlerDriven:
        return "HttpGet";
    case Client::cRequestStyle:
        return "GetHttpWithProgress";
    case Client::cRequestStylePost:
        return "PostHttpWithProgress";
    }
    return "";
}

// The lines the request-style client's header handler adds to every request.
constexpr const char* cAgentLine = "User-Agent: (Test Agent 7.1.8.13)\r\n";

class HttpURLBytesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN); }
    void SetUp() override {
        TakeLookups();
        testsupport::WriteWholeFile(m_dir / "post", "report=1");
    }

    AuthenticationHandler Credentials(Route route) const {
        AuthenticationHandler credentials;
        if (route == Route::cProxy) {
            credentials.Set("", "", "", "", "127.0.0.1", static_cast<uint16_t>(m_listener.Port()));
        }
        return credentials;
    }

    // True when the client refused the URL as a bad URL; otherwise what it did instead.
    bool Refused(Client client, Route route, const std::string& url, std::string& otherwise) {
        AuthenticationHandler credentials = Credentials(route);
        if (client == Client::cHandlerDriven) {
            PlainHandler handler(url);
            try {
                HttpGet(handler, credentials, TimeInterval::Seconds(10));
                otherwise = "completed";
            } catch (const Http_err_BAD_URL&) {
                return true;
            } catch (const DebuggableException& failure) {
                otherwise = failure.what();
            }
            return false;
        }
        HeaderHandler headers("Test Agent");
        int status = 0;
        int result = client == Client::cRequestStylePost
                         ? PostHttpWithProgress(url.c_str(), credentials, (m_dir / "post").c_str(),
                                                (m_dir / "body").c_str(), headers, &status, 10, nullptr, nullptr,
                                                m_stop)
                         : GetHttpWithProgress(url.c_str(), credentials, (m_dir / "body").c_str(), headers, &status,
                                               10, nullptr, nullptr, m_stop);
        otherwise = "result " + std::to_string(result);
        return result == cHttpBadURL;
    }

    TempDir m_dir;
    GetStopFunctor m_stop;
    RecordingListener m_listener;
    HostLookupOverride m_lookup{&LoopbackLookup};
};

// The bytes that may end or split a request line or header line. (Both
// clients take NUL-terminated URLs, so a NUL cannot be part of one.)
const std::vector<std::pair<const char*, std::string>>& BreakingBytes() {
    static const std::vector<std::pair<const char*, std::string>> bytes = {
        {"CR", "\r"}, {"LF", "\n"}, {"CR LF", "\r\n"}, {"TAB", "\t"}, {"space", " "}, {"DEL", "\x7f"},
    };
    return bytes;
}

struct BadURL {
    std::string name;
    std::string host;  // written before ":<port>"
    std::string path;  // from the first '/', query included
};

// Each breaking byte in the path, the query and the host, then hosts that
// are no registered name or IPv4 address.
std::vector<BadURL> BadURLs() {
    std::vector<BadURL> rows;
    for (const auto& [name, bytes] : BreakingBytes()) {
        rows.push_back({std::string(name) + " in the path", "origin.test", "/echo" + bytes + "X-Injected: 1"});
        rows.push_back({std::string(name) + " in the query", "origin.test", "/echo?a=1" + bytes + "X-Injected: 1"});
        rows.push_back({std::string(name) + " in the host", "ziv" + bytes + "X-Injected.test", "/echo"});
    }
    rows.push_back({"user information in the host", "user@origin.test", "/echo"});
    rows.push_back({"a percent sign in the host", "origin%0d%0a.test", "/echo"});
    rows.push_back({"a query in the host", "origin.test?x=1", "/echo"});
    rows.push_back({"a fragment in the host", "origin.test#x", "/echo"});
    rows.push_back({"a backslash in the host", "origin\\.test", "/echo"});
    rows.push_back({"a non-ASCII host", "orig\xc3\xadn.test", "/echo"});
    // The URL layer reads the first ':' of the authority as the port's, so a
    // bracketed IPv6 literal never was a host here: its '[' is refused.
    rows.push_back({"an IPv6 literal", "[", "/echo"});
    return rows;
}

// Direct: the listener is the server (every name resolves to it). Through
// the proxy: the listener is the proxy, for plain HTTP (absolute URI) and
// for HTTPS (CONNECT); the host then is never looked up.
std::string BadURLText(const BadURL& row, Route route, bool useTls, int listenerPort) {
    const std::string port = route == Route::cDirect ? std::to_string(listenerPort) : "8080";
    return std::string(useTls ? "https://" : "http://") + row.host + ":" + port + row.path;
}

TEST_F(HttpURLBytesTest, RefusesBreakingBytesAndBadHostsBeforeConnecting) {
    struct Form {
        const char* name;
        Route route;
        bool useTls;
    };
    const Form forms[] = {
        {"direct", Route::cDirect, false},
        {"through the proxy", Route::cProxy, false},
        {"tunnelled through the proxy", Route::cProxy, true},
    };
    for (Client client : {Client::cHandlerDriven, Client::cRequestStyle, Client::cRequestStylePost}) {
        for (const Form& form : forms) {
            for (const BadURL& row : BadURLs()) {
                const std::string url = BadURLText(row, form.route, form.useTls, m_listener.Port());
                SCOPED_TRACE(std::string(ClientName(client)) + ", " + form.name + ": " + row.name + ": " +
                             testsupport::Hex(url));
                std::string otherwise;
                EXPECT_TRUE(Refused(client, form.route, url, otherwise)) << otherwise;
                EXPECT_EQ(m_listener.Settle(), std::vector<std::string>());
                EXPECT_EQ(TakeLookups(), std::vector<std::string>());
            }
        }
    }
}

// What a good URL sends: the request line, then the client's own lines.
struct GoodURL {
    const char* name;
    Route route;
    std::string url;  // "<P>" stands for the listener's port
    std::string requestLine;
    std::string host;
};

std::string WithPort(std::string text, int port) {
    for (size_t at = text.find("<P>"); at != std::string::npos; at = text.find("<P>")) {
        text.replace(at, 3, std::to_string(port));
    }
    return text;
}

std::string ExpectedRequest(const GoodURL& row, Client client, int port) {
    std::string text = WithPort(row.requestLine, port) + "\r\n";
    text += row.route == Route::cProxy ? "Proxy-Connection: Keep-Alive\r\n" : "Connection: Keep-Alive\r\n";
    text += "Host: " + row.host + "\r\nAccept: */*\r\n";
    // The handler-driven client adds its handler's lines (none here), the
    // request-style one its agent line, in a CONNECT too.
    if (client == Client::cRequestStyle) text += cAgentLine;
    return text + "\r\n";
}

TEST_F(HttpURLBytesTest, SendsGoodURLsByteForByte) {
    const GoodURL rows[] = {
        {"percent-encoded CR LF in path and query", Route::cDirect,
         "http://127.0.0.1:<P>/echo%0D%0AX-Injected:%201?q=%0d%0a%09%20%7F",
         "GET /echo%0D%0AX-Injected:%201?q=%0d%0a%09%20%7F HTTP/1.0", "127.0.0.1"},
        {"a name with '-' and '_'", Route::cDirect, "http://my-host_1.Example.:<P>/a/b.txt?x=1&y=%2F",
         "GET /a/b.txt?x=1&y=%2F HTTP/1.0", "my-host_1.Example."},
        {"no path", Route::cDirect, "http://127.0.0.1:<P>", "GET / HTTP/1.0", "127.0.0.1"},
        {"an IPv4 literal through the proxy", Route::cProxy, "http://192.0.2.7:8080/a%20b?c=%0A",
         "GET http://192.0.2.7:8080/a%20b?c=%0A HTTP/1.0", "192.0.2.7"},
        {"a name through the proxy on the default port", Route::cProxy, "http://my-host_1.example/x%0d%0a",
         "GET http://my-host_1.example/x%0d%0a HTTP/1.0", "my-host_1.example"},
        {"a name tunnelled through the proxy", Route::cProxy, "https://my-host_1.example:8443/x%0D%0A",
         "CONNECT my-host_1.example:8443 HTTP/1.0", "my-host_1.example"},
        {"an IPv4 literal tunnelled through the proxy", Route::cProxy, "https://192.0.2.7/x",
         "CONNECT 192.0.2.7:443 HTTP/1.0", "192.0.2.7"},
    };
    for (Client client : {Client::cHandlerDriven, Client::cRequestStyle}) {
        for (const GoodURL& row : rows) {
            SCOPED_TRACE(std::string(ClientName(client)) + ": " + row.name);
            const int port = m_listener.Port();
            std::string otherwise;
            EXPECT_FALSE(Refused(client, row.route, WithPort(row.url, port), otherwise));
            std::vector<std::string> arrived = m_listener.Settle();
            ASSERT_EQ(arrived.size(), 1u);
            EXPECT_EQ(arrived[0], ExpectedRequest(row, client, port));
        }
    }
}

// The parse itself: what it takes apart, and that a refusal leaves the
// target as it was.
TEST(HttpTargetParseTest, TakesApartGoodURLsAndRefusesTheRest) {
    struct Case {
        std::string url;
        HttpTargetParse expected;
        std::string host;
        uint16_t port;
        std::string path;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/echo%0D%0A?q=%0d%0a", HttpTargetParse::cParsed, "127.0.0.1", 8080,
         "/echo%0D%0A?q=%0d%0a"},
        {"https://My-Host_1.example./x#f", HttpTargetParse::cParsed, "My-Host_1.example.", 443, "/x#f"},
        {"http://h", HttpTargetParse::cParsed, "h", 80, "/"},
        // Bytes above DEL split no line; they go out as written.
        {"http://h/caf\xc3\xa9", HttpTargetParse::cParsed, "h", 80, "/caf\xc3\xa9"},
        // No server named: the clients report that as a failed lookup, as before.
        {"http:///x", HttpTargetParse::cParsed, "", 80, "/x"},
        {"", HttpTargetParse::cEmpty, "", 0, ""},
        {"ftp://h/x", HttpTargetParse::cBadScheme, "", 0, ""},
        {"http://h/x y", HttpTargetParse::cBadHostOrPath, "", 0, ""},
        {"http://h/x?\x7f", HttpTargetParse::cBadHostOrPath, "", 0, ""},
        {"http://h\x01/x", HttpTargetParse::cBadHostOrPath, "", 0, ""},
        // A line break in the port's text, which the port's digits would hide.
        {"http://h:80\r\nX-Injected: 1/x", HttpTargetParse::cBadHostOrPath, "", 0, ""},
        {"http://h*/x", HttpTargetParse::cBadHostOrPath, "", 0, ""},
        {"http://[::1]:80/x", HttpTargetParse::cBadHostOrPath, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testsupport::Hex(c.url));
        HttpTarget target;
        target.host = "before";
        HttpTargetParse parse = ParseHttpTarget(c.url.c_str(), target);
        EXPECT_EQ(parse, c.expected);
        if (parse != HttpTargetParse::cParsed) {
            EXPECT_EQ(target.host, "before");
            continue;
        }
        EXPECT_EQ(target.host, c.host);
        EXPECT_EQ(target.port, c.port);
        EXPECT_EQ(target.path, c.path);
    }
}

}  // namespace
