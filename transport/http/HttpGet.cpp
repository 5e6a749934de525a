#include "transport/http/HttpGet.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "transport/http/AuthenticationHandler.h"
#include "transport/http/HostLookup.h"
#include "transport/http/HttpErrors.h"
#include "transport/http/HttpExchange.h"
#include "transport/http/HttpHandlerBase.h"
#include "transport/http/HttpRequestText.h"
#include "transport/http/HttpTarget.h"
#include "transport/http/ResponseHeaderScanner.h"
#include "transport/http/SocketReaderWriter.h"
#include "transport/http/TlsClientSession.h"

namespace {

Stringy& CertificateFile() {
    static Stringy file;
    return file;
}

// Reads of 64 KiB: a large download costs few system calls.
constexpr int cReadSize = 64 * 1024;
constexpr int cChallengeSize = 1024;

using Target = HttpTarget;

Target ParseTarget(const char* url) {
    Target target;
    switch (ParseHttpTarget(url, target)) {
    case HttpTargetParse::cEmpty:
        throw Http_err_BAD_URL();
    case HttpTargetParse::cBadScheme:
        throw Http_err_PROTOCOL();
    case HttpTargetParse::cParsed:
        break;
    }
    return target;
}

// Closes the socket of a slot unless it was handed on.
class SocketHolder {
public:
    explicit SocketHolder(int socket) : m_socket(socket) {}
    ~SocketHolder() {
        if (m_socket >= 0) close(m_socket);
    }
    SocketHolder(const SocketHolder&) = delete;
    SocketHolder& operator=(const SocketHolder&) = delete;
    int Get() const { return m_socket; }
    int Release() {
        int socket = m_socket;
        m_socket = cNoSocket;
        return socket;
    }

private:
    int m_socket;
};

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

// One connection and exchange; the socket slot is used and refilled as the
// connection step says.
void RunOneExchange(HttpHandlerBase& handler, const ExchangeInput& in, int& slot, ExchangeOutput& out) {
    const Target& target = *in.target;
    handler.ProgressSetMessage("Looking up server");
    const bool supplied = slot != cNoSocket;
    SocketHolder socketHolder(supplied ? slot : socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    slot = cNoSocket;
    if (socketHolder.Get() < 0) {
        handler.GetStop();
        throw Http_err_SOCKET_CREATE();
    }
    const int sock = socketHolder.Get();
    if (!supplied) {
        timeval timeout{};
        timeout.tv_sec = in.timeoutMilliseconds / 1000;
        timeout.tv_usec = (in.timeoutMilliseconds % 1000) * 1000;
        setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    const bool useTls = target.useTls && !in.tunnel;
    TlsClientSession tls;
    if (useTls && !tls.CreateContext(HttpGetCertificateFile())) throw Http_err_SSL1();

    const char* proxyServer = in.credentials->proxyServer.CString();
    const bool usesProxy = ExchangeUsesProxy(proxyServer, target.host.c_str());
    const std::string name = usesProxy ? proxyServer : target.host;
    if (name.empty()) throw Http_err_BAD_SERVERNAME();
    in_addr address{};
    if (inet_pton(AF_INET, name.c_str(), &address) != 1 && !HostLookup::The()(name.c_str(), address)) {
        handler.GetStop();
        throw Http_err_BAD_SERVERNAME();
    }
    handler.ProgressSetMessage("Connecting to server");
    handler.GetStop();
    if (!supplied) {
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_addr = address;
        peer.sin_port = htons(usesProxy ? in.credentials->proxyPort : target.port);
        if (connect(sock, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
            handler.GetStop();
            throw Http_err_SOCKET_CONNECT();
        }
    }
    SocketReaderWriter io;
    if (useTls) {
        if (!tls.CreateSession(sock, target.host.c_str())) {
            handler.GetStop();
            throw Http_err_SSL2();
        }
        io.SetSession(tls.Session());
        if (!tls.Handshake()) {
            handler.GetStop();
            throw Http_err_SSL3();
        }
    }

    if (target.path.size() + target.host.size() + 100 >= cMaxRequestLine) throw Http_err_BAD_URL();
    RequestTextParts parts{"GET",
                           target.host.c_str(),
                           target.port,
                           target.path.c_str(),
                           target.useTls,
                           in.tunnel && usesProxy,
                           usesProxy,
                           nullptr,
                           in.authorization.c_str(),
                           in.proxyAuthorization.c_str(),
                           nullptr};
    std::string request = BuildRequestText(parts);
    request.resize(request.size() - 2);  // the empty line comes after the handler's lines
    if (!in.tunnel) {
        Stringy lines;
        handler.ProcessRequestHeader(lines);
        request += lines.CString();
    }
    request += "\r\n";
    handler.ProgressSetMessage("Sending request");
    handler.GetStop();
    for (size_t sent = 0; sent < request.size();) {
        int count = io.Write(useTls, sock, request.data() + sent, static_cast<int>(request.size() - sent));
        if (count <= 0) {
            handler.GetStop();
            throw Http_err_SOCKET_SEND();
        }
        sent += static_cast<size_t>(count);
    }

    ResponseHeaderScanner scanner;
    std::string buffer(cReadSize, '\0');
    bool report = false;
    bool skipLineFeed = false;
    bool started = false;
    bool deliver = false;
    uint64_t remaining = 0;
    for (;;) {
        int count = io.Read(useTls, sock, buffer.data(), cReadSize, report);
        if (count < 0) {
            handler.GetStop();
            throw Http_err_SOCKET_RECEIVE();
        }
        if (count == 0) {
            if (!scanner.Ended()) {
                out.status = scanner.Status();
                tls.Shutdown();
                return;
            }
            if (scanner.LengthAnnounced() && remaining > 0) {
                handler.GetStop();
                throw Http_err_SHORT_RESPONSE();
            }
            break;
        }
        const char* bytes = buffer.data();
        size_t left = static_cast<size_t>(count);
        if (!scanner.Ended()) {
            size_t used = scanner.Scan(bytes, left);
            bytes += used;
            left -= used;
            if (scanner.Failed()) {
                handler.GetStop();
                throw Http_err_SOCKET_RECEIVE();
            }
            if (!scanner.Ended()) continue;
            out.status = scanner.Status();
            out.wwwAuthenticate = scanner.WwwAuthenticate();
            out.proxyAuthenticate = scanner.ProxyAuthenticate();
            remaining = scanner.ContentLength();
            deliver = !in.tunnel && out.status != 401 && out.status != 407;
            if (deliver) {
                handler.SetHttpStatus(out.status);
                if (scanner.LengthAnnounced()) handler.SetContentLength(scanner.ContentLength());
                handler.ProcessResponseHeader(scanner.Block().c_str());
                handler.SetHeadersDone();
            }
            handler.GetStop();
            report = handler.GetFlag();
            skipLineFeed = scanner.LastCharacter() == '\r';
            if (in.tunnel && out.status == 200) break;
        }
        if (skipLineFeed && left > 0) {
            if (*bytes == '\n') {
                ++bytes;
                --left;
            }
            skipLineFeed = false;
        }
        if (scanner.LengthAnnounced() && left > remaining) left = static_cast<size_t>(remaining);
        if (left > 0 && deliver) {
            if (!started) {
                handler.ReceiveStart();
                started = true;
            }
            handler.Receive(bytes, static_cast<unsigned long>(left));
            handler.GetStop();
        }
        if (scanner.LengthAnnounced()) {
            remaining -= left;
            if (remaining == 0) break;
        }
    }
    if (started) {
        handler.ReceiveEnd();
        handler.GetStop();
    }
    tls.Shutdown();
    if (out.status == 200) slot = socketHolder.Release();
}

// The challenge loop: a 401 and a 407 are each answered once from the
// credentials; a challenge that cannot be answered, or comes again, throws.
void OpenTunnel(HttpHandlerBase& handler, const ExchangeInput& in, int& slot);

int ChallengeLoop(HttpHandlerBase& handler, ExchangeInput in, int& slot) {
    AuthenticationHandler& credentials = *in.credentials;
    in.proxyAuthorization = credentials.proxyAuthorization.CString();
    bool answeredServer = false;
    bool answeredProxy = false;
    ExchangeOutput out;
    for (;;) {
        out = ExchangeOutput();
        if (in.throughTunnel && slot == cNoSocket) {
            OpenTunnel(handler, in, slot);
            in.proxyAuthorization = credentials.proxyAuthorization.CString();
        }
        RunOneExchange(handler, in, slot, out);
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
void OpenTunnel(HttpHandlerBase& handler, const ExchangeInput& in, int& slot) {
    ExchangeInput tunnel = in;
    tunnel.tunnel = true;
    tunnel.throughTunnel = false;
    tunnel.authorization.clear();
    int status = 0;
    try {
        status = ChallengeLoop(handler, tunnel, slot);
    } catch (...) {
        // A pending stop is reported as the handler's own.
        handler.GetStop();
        throw Http_err_PROXY_CONNECT();
    }
    if (status != 200 || slot == cNoSocket) throw Http_err_PROXY_CONNECT();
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
    int slot = cNoSocket;
    struct SlotCloser {
        int& slot;
        ~SlotCloser() {
            if (slot != cNoSocket) close(slot);
        }
    } closer{slot};
    ChallengeLoop(handler, in, slot);
}

void HttpOverrideHttps(const char* certificateFile) { CertificateFile() = certificateFile; }

const Stringy& HttpGetCertificateFile() { return CertificateFile(); }
