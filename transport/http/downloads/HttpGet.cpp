#include "transport/http/downloads/HttpGet.h"

#include <netinet/in.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/errors/DebuggableException.h"
#include "foundation/lifetime/ProcessWide.h"
#include "runtime/files/FileDescriptor.h"
#include "transport/http/messages/AuthenticationHandler.h"
#include "transport/http/downloads/HttpErrors.h"
#include "transport/http/requests/HttpExchange.h"
#include "transport/http/downloads/HttpHandlerBase.h"
#include "transport/http/messages/HttpRequestText.h"
#include "transport/http/messages/HttpTarget.h"
#include "transport/http/messages/ResponseHeaderScanner.h"
#include "transport/http/connection/SocketReaderWriter.h"
#include "transport/http/connection/TcpConnection.h"
#include "transport/http/connection/TlsClientSession.h"

namespace {

Stringy& CertificateFile() {
    static ProcessWide<Stringy> file;
    return *file;
}

// Reads of 1 MiB: a large download costs few system calls, and the chunks
// handed to the handler are large enough to split its digests over threads.
constexpr int cReadSize = 1024 * 1024;
constexpr int cChallengeSize = 1024;

using Target = HttpTarget;

Target ParseTarget(const char* url) {
    Target target;
    switch (ParseHttpTarget(url, target)) {
    case HttpTargetParse::cEmpty:
    case HttpTargetParse::cBadHostOrPath:
        throw Http_err_BAD_URL();
    case HttpTargetParse::cBadScheme:
        throw Http_err_PROTOCOL();
    case HttpTargetParse::cParsed:
        break;
    }
    return target;
}

struct ExchangeInput {
    const Target* target;
    AuthenticationHandler* credentials;
    int timeoutMilliseconds;
    bool tunnel;
    // The exchange runs inside a CONNECT tunnel through the proxy: each new
    // connection it needs (after a challenge closed the last one) is a new
    // tunnel.
    bool throughTunnel;
    std::string authorization;
    std::string proxyAuthorization;
};

struct ExchangeOutput {
    int status = 0;
    std::string wwwAuthenticate;
    std::string proxyAuthenticate;
};

// One connection and exchange, a member function per step. The socket comes
// from the slot (an open tunnel) or is made here; after a 200 answer it goes
// back into the slot for the next exchange, otherwise it is closed. Before
// each failure is thrown the handler is asked whether to stop, so that a
// stop that caused the failure is reported as the handler's own.
class OneExchange {
public:
    OneExchange(HttpHandlerBase& handler, const ExchangeInput& in, ExchangeOutput& out)
        : m_handler(handler),
          m_in(in),
          m_target(*in.target),
          m_out(out),
          m_useTls(m_target.useTls && !in.tunnel),
          m_usesProxy(ExchangeUsesProxy(in.credentials->proxyServer.CString(), m_target.host.c_str())) {}

    void Run(FileDescriptor& slot);

private:
    template <class Failure>
    [[noreturn]] void StopOrFail() {
        m_handler.GetStop();
        throw Failure();
    }

    void TakeOrOpenSocket(FileDescriptor& slot);
    void CreateTlsContext();
    in_addr ServerAddress();
    void ConnectUnlessSupplied(const in_addr& address);
    void StartTlsSession();
    std::string RequestText();
    void SendRequest(const std::string& request);
    bool ReceiveResponse();
    bool ScanResponseHeader(const char*& bytes, size_t& left);
    void TakeResponseHeader();
    void SkipLineFeedAfterHeader(const char*& bytes, size_t& left);
    bool DeliverBody(const char* bytes, size_t left);
    void EndBody();

    HttpHandlerBase& m_handler;
    const ExchangeInput& m_in;
    const Target& m_target;
    ExchangeOutput& m_out;
    const bool m_useTls;
    const bool m_usesProxy;
    FileDescriptor m_socket;
    bool m_supplied = false;
    TlsClientSession m_tls;
    SocketReaderWriter m_io;
    ResponseHeaderScanner m_scanner;
    bool m_report = false;
    bool m_skipLineFeed = false;
    bool m_started = false;
    bool m_deliver = false;
    uint64_t m_remaining = 0;
};

void OneExchange::Run(FileDescriptor& slot) {
    m_handler.ProgressSetMessage("Looking up server");
    TakeOrOpenSocket(slot);
    CreateTlsContext();
    const in_addr address = ServerAddress();
    m_handler.ProgressSetMessage("Connecting to server");
    m_handler.GetStop();
    ConnectUnlessSupplied(address);
    StartTlsSession();
    SendRequest(RequestText());
    const bool answered = ReceiveResponse();
    m_tls.Shutdown();
    if (answered && m_out.status == 200) slot = std::move(m_socket);
}

// A tunnel's socket is used as it is: it has its time-outs already.
void OneExchange::TakeOrOpenSocket(FileDescriptor& slot) {
    m_supplied = slot.IsOpen();
    m_socket = m_supplied ? std::move(slot) : TcpConnection::OpenSocket(m_in.timeoutMilliseconds);
    if (!m_socket.IsOpen()) StopOrFail<Http_err_SOCKET_CREATE>();
}

void OneExchange::CreateTlsContext() {
    if (m_useTls && !m_tls.CreateContext(HttpGetCertificateFile())) throw Http_err_SSL1();
}

// The proxy's address when the exchange goes through one, else the server's.
in_addr OneExchange::ServerAddress() {
    const std::string name = m_usesProxy ? m_in.credentials->proxyServer.CString() : m_target.host;
    if (name.empty()) throw Http_err_BAD_SERVERNAME();
    in_addr address{};
    if (!TcpConnection::FindAddress(name.c_str(), address)) StopOrFail<Http_err_BAD_SERVERNAME>();
    return address;
}

void OneExchange::ConnectUnlessSupplied(const in_addr& address) {
    if (m_supplied) return;
    const uint16_t port = m_usesProxy ? m_in.credentials->proxyPort : m_target.port;
    if (!TcpConnection::Connect(m_socket.Get(), address, port)) StopOrFail<Http_err_SOCKET_CONNECT>();
}

void OneExchange::StartTlsSession() {
    if (!m_useTls) return;
    if (!m_tls.CreateSession(m_socket.Get(), m_target.host.c_str())) StopOrFail<Http_err_SSL2>();
    m_io.SetSession(m_tls.Session());
    if (!m_tls.Handshake()) StopOrFail<Http_err_SSL3>();
}

// The request line and the client's lines, then the handler's own lines
// (none in a CONNECT), then the empty line.
std::string OneExchange::RequestText() {
    if (m_target.path.size() + m_target.host.size() + 100 >= cMaxRequestLine) throw Http_err_BAD_URL();
    RequestTextParts parts{"GET",
                           m_target.host.c_str(),
                           m_target.port,
                           m_target.path.c_str(),
                           m_target.useTls,
                           m_in.tunnel && m_usesProxy,
                           m_usesProxy,
                           nullptr,
                           m_in.authorization.c_str(),
                           m_in.proxyAuthorization.c_str(),
                           nullptr};
    std::string request = BuildRequestText(parts);
    request.resize(request.size() - 2);  // the empty line comes after the handler's lines
    if (!m_in.tunnel) {
        Stringy lines;
        m_handler.ProcessRequestHeader(lines);
        request += lines.CString();
    }
    request += "\r\n";
    return request;
}

void OneExchange::SendRequest(const std::string& request) {
    m_handler.ProgressSetMessage("Sending request");
    m_handler.GetStop();
    for (size_t sent = 0; sent < request.size();) {
        int count = m_io.Write(m_useTls, m_socket.Get(), request.data() + sent, static_cast<int>(request.size() - sent));
        if (count <= 0) StopOrFail<Http_err_SOCKET_SEND>();
        sent += static_cast<size_t>(count);
    }
}

// Reads until the body is complete, the connection ends or a tunnel is
// open. False when the connection ended before the header did: the status
// is then whatever the scanner saw, and nothing reached the handler.
bool OneExchange::ReceiveResponse() {
    // Not cleared: a short answer touches only the pages it fills.
    const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(cReadSize);
    for (;;) {
        int count = m_io.Read(m_useTls, m_socket.Get(), buffer.get(), cReadSize, m_report);
        if (count < 0) StopOrFail<Http_err_SOCKET_RECEIVE>();
        if (count == 0) {
            if (!m_scanner.Ended()) {
                m_out.status = m_scanner.Status();
                return false;
            }
            if (m_scanner.LengthAnnounced() && m_remaining > 0) StopOrFail<Http_err_SHORT_RESPONSE>();
            break;
        }
        const char* bytes = buffer.get();
        size_t left = static_cast<size_t>(count);
        if (!m_scanner.Ended()) {
            if (!ScanResponseHeader(bytes, left)) continue;
            if (m_in.tunnel && m_out.status == 200) break;
        }
        SkipLineFeedAfterHeader(bytes, left);
        if (!DeliverBody(bytes, left)) break;
    }
    EndBody();
    return true;
}

// Feeds the scanner; true once the header has ended (and was taken).
bool OneExchange::ScanResponseHeader(const char*& bytes, size_t& left) {
    size_t used = m_scanner.Scan(bytes, left);
    bytes += used;
    left -= used;
    if (m_scanner.Failed()) StopOrFail<Http_err_SOCKET_RECEIVE>();
    if (!m_scanner.Ended()) return false;
    TakeResponseHeader();
    return true;
}

// A challenge's body and a CONNECT answer's are not the handler's content.
void OneExchange::TakeResponseHeader() {
    m_out.status = m_scanner.Status();
    m_out.wwwAuthenticate = m_scanner.WwwAuthenticate();
    m_out.proxyAuthenticate = m_scanner.ProxyAuthenticate();
    m_remaining = m_scanner.ContentLength();
    m_deliver = !m_in.tunnel && m_out.status != 401 && m_out.status != 407;
    if (m_deliver) {
        m_handler.SetHttpStatus(m_out.status);
        if (m_scanner.LengthAnnounced()) m_handler.SetContentLength(m_scanner.ContentLength());
        m_handler.ProcessResponseHeader(m_scanner.Block().c_str());
        m_handler.SetHeadersDone();
    }
    m_handler.GetStop();
    m_report = m_handler.GetFlag();
    m_skipLineFeed = m_scanner.LastCharacter() == '\r';
}

// A header that ended in a bare CR leaves its LF at the start of the body.
void OneExchange::SkipLineFeedAfterHeader(const char*& bytes, size_t& left) {
    if (!m_skipLineFeed || left == 0) return;
    if (*bytes == '\n') {
        ++bytes;
        --left;
    }
    m_skipLineFeed = false;
}

// Hands the handler what belongs to the announced length; false once all of
// it has come.
bool OneExchange::DeliverBody(const char* bytes, size_t left) {
    if (m_scanner.LengthAnnounced() && left > m_remaining) left = static_cast<size_t>(m_remaining);
    if (left > 0 && m_deliver) {
        if (!m_started) {
            m_handler.ReceiveStart();
            m_started = true;
        }
        m_handler.Receive(bytes, static_cast<unsigned long>(left));
        m_handler.GetStop();
    }
    if (!m_scanner.LengthAnnounced()) return true;
    m_remaining -= left;
    return m_remaining != 0;
}

// A body of no bytes is a body too: its handler gets the start and the end,
// so that an empty file arrives like any other.
void OneExchange::EndBody() {
    if (!m_deliver) return;
    if (!m_started) {
        m_handler.ReceiveStart();
        m_started = true;
    }
    m_handler.ReceiveEnd();
    m_handler.GetStop();
}

// The challenge loop: a 401 and a 407 are each answered once from the
// credentials; a challenge that cannot be answered, or comes again, throws.
void OpenTunnel(HttpHandlerBase& handler, const ExchangeInput& in, FileDescriptor& slot);

int ChallengeLoop(HttpHandlerBase& handler, ExchangeInput in, FileDescriptor& slot) {
    AuthenticationHandler& credentials = *in.credentials;
    in.proxyAuthorization = credentials.proxyAuthorization.CString();
    bool answeredServer = false;
    bool answeredProxy = false;
    ExchangeOutput out;
    for (;;) {
        out = ExchangeOutput();
        if (in.throughTunnel && !slot.IsOpen()) {
            OpenTunnel(handler, in, slot);
            in.proxyAuthorization = credentials.proxyAuthorization.CString();
        }
        OneExchange(handler, in, out).Run(slot);
        if (out.status != 401 && out.status != 407) break;
        const bool server = out.status == 401;
        bool& answered = server ? answeredServer : answeredProxy;
        char value[cChallengeSize];
        char realm[cChallengeSize];
        const std::string& challenge = server ? out.wwwAuthenticate : out.proxyAuthenticate;
        if (answered || !credentials.GetAuthorization(challenge.c_str(), in.target->host.c_str(),
                                                      in.target->path.c_str(), value, sizeof value, realm,
                                                      sizeof realm, true, out.status)) {
            throw Http_err_AuthenticationFailed();
        }
        answered = true;
        (server ? in.authorization : in.proxyAuthorization) = value;
    }
    if (out.status >= 200 && out.status <= 299) {
        credentials.proxyAuthorization = in.proxyAuthorization.c_str();
    } else {
        credentials.proxyAuthorization = "";
    }
    return out.status;
}

// Opens a CONNECT tunnel through the proxy (answering the proxy's
// challenge) and leaves its socket in slot; any failure is a failed tunnel.
void OpenTunnel(HttpHandlerBase& handler, const ExchangeInput& in, FileDescriptor& slot) {
    ExchangeInput tunnel = in;
    tunnel.tunnel = true;
    tunnel.throughTunnel = false;
    tunnel.authorization.clear();
    int status = 0;
    try {
        status = ChallengeLoop(handler, tunnel, slot);
    } catch (const DebuggableException&) {
        // A pending stop is reported as the handler's own.
        handler.GetStop();
        throw Http_err_PROXY_CONNECT();
    }
    if (status != 200 || !slot.IsOpen()) throw Http_err_PROXY_CONNECT();
}

int TimeoutMilliseconds(TimeInterval timeout) {
    int64_t milliseconds = timeout.Microseconds() / 1000;
    return (milliseconds < 0 || milliseconds > INT_MAX) ? 0 : static_cast<int>(milliseconds);
}

}  // namespace

void HttpGet(HttpHandlerBase& handler, AuthenticationHandler& credentials, TimeInterval timeout) {
    const Target target = ParseTarget(handler.URLText());
    const bool throughTunnel =
        target.useTls && ExchangeUsesProxy(credentials.proxyServer.CString(), target.host.c_str());
    ExchangeInput in{&target, &credentials, TimeoutMilliseconds(timeout), false, throughTunnel, "", ""};
    FileDescriptor slot;  // the open connection between exchanges, if any
    ChallengeLoop(handler, in, slot);
}

void HttpOverrideHttps(const char* certificateFile) { CertificateFile() = certificateFile; }

const Stringy& HttpGetCertificateFile() { return CertificateFile(); }
