#include "transport/http/requests/HttpRequest.h"

#include <cstring>
#include <functional>
#include <string>

#include "foundation/lifetime/ProcessWide.h"
#include "runtime/files/FileDescriptor.h"
#include "transport/http/messages/AuthenticationHandler.h"
#include "transport/http/messages/HeaderHandler.h"
#include "transport/http/requests/GetStopFunctor.h"
#include "transport/http/messages/HttpRequestText.h"
#include "transport/http/requests/HttpResult.h"
#include "transport/http/messages/ReplaceRequestHeaderHandler.h"
#include "transport/http/messages/HttpTarget.h"

namespace {

// The challenge loop's buffers: values and challenges of up to 1023 bytes.
constexpr int cChallengeBufferSize = 1024;

Stringy& CertificateFile() {
    static ProcessWide<Stringy> file;
    return *file;
}

// One exchange with the given authorisation values; fills the challenge
// buffers and the status.
using Exchange = std::function<int(const char* authorization, const char* proxyAuthorization, char* www,
                                   char* proxy, int* httpStatus)>;

int ChallengeLoop(const Exchange& exchange, AuthenticationHandler& credentials, const char* host, const char* path,
                  int* httpStatus) {
    char authorization[cChallengeBufferSize] = "";
    char proxyAuthorization[cChallengeBufferSize] = "";
    char www[cChallengeBufferSize] = "";
    char proxy[cChallengeBufferSize] = "";
    char serverRealm[cChallengeBufferSize] = "";
    char proxyRealm[cChallengeBufferSize] = "";
    std::strncat(proxyAuthorization, credentials.proxyAuthorization.CString(), cChallengeBufferSize - 1);
    bool mayAnswerServer = true;
    bool mayAnswerProxy = true;
    int status = 0;
    int result;
    for (;;) {
        www[0] = proxy[0] = '\0';
        status = 0;
        result = exchange(authorization, proxyAuthorization, www, proxy, &status);
        bool answered = false;
        if (result == cHttpCompleted && status == 401) {
            answered = credentials.GetAuthorization(www, host, path, authorization, cChallengeBufferSize,
                                                    serverRealm, cChallengeBufferSize, mayAnswerServer, 401);
            if (!answered) result = cHttpAuthenticationFailed;
            mayAnswerServer = false;
        }
        if (result == cHttpCompleted && status == 407) {
            answered = credentials.GetAuthorization(proxy, credentials.proxyServer, path, proxyAuthorization,
                                                    cChallengeBufferSize, proxyRealm, cChallengeBufferSize,
                                                    mayAnswerProxy, 407);
            if (!answered) result = cHttpAuthenticationFailed;
            mayAnswerProxy = false;
        }
        if (!answered) break;
    }
    if (result == cHttpCompleted && status == 200) {
        if (proxyAuthorization[0]) credentials.proxyAuthorization = proxyAuthorization;
    } else {
        // A value that did not lead to a 200 is not sent again.
        credentials.proxyAuthorization = Stringy();
    }
    if (httpStatus) *httpStatus = status;
    return result;
}

using ParsedURL = HttpTarget;

// cHttpCompleted, cHttpBadURL or cHttpBadScheme.
int ParseURL(const char* url, ParsedURL& parsed) {
    switch (ParseHttpTarget(url, parsed)) {
    case HttpTargetParse::cEmpty:
    case HttpTargetParse::cBadHostOrPath:
        return cHttpBadURL;
    case HttpTargetParse::cBadScheme:
        return cHttpBadScheme;
    case HttpTargetParse::cParsed:
        break;
    }
    return cHttpCompleted;
}

ExchangeOptions MakeOptions(const AuthenticationHandler& credentials, ProgressCallback progress,
                            MessageCallback message, const char* authorization, const char* proxyAuthorization,
                            char* www, char* proxy, FileDescriptor* socketSlot, int timeoutSeconds) {
    ExchangeOptions options;
    options.progress = progress;
    options.message = message;
    options.authorization = authorization;
    options.proxyAuthorization = proxyAuthorization;
    options.wwwAuthenticate = www;
    options.wwwAuthenticateSize = cChallengeBufferSize;
    options.proxyAuthenticate = proxy;
    options.proxyAuthenticateSize = cChallengeBufferSize;
    options.proxyServer = credentials.proxyServer.CString();
    options.proxyPort = credentials.proxyPort;
    options.socketSlot = socketSlot;
    options.timeoutSeconds = timeoutSeconds;
    return options;
}

int RequestURL(const char* url, AuthenticationHandler& credentials, const char* postFile, const char* outputFile,
               HeaderHandler& headers, int* httpStatus, int timeoutSeconds, ProgressCallback progress,
               MessageCallback message, GetStopFunctor& stop) {
    ParsedURL parsed;
    int parsedResult = ParseURL(url, parsed);
    if (parsedResult != cHttpCompleted) return parsedResult;
    StartSockets();
    FileDescriptor tunnel;  // the CONNECT tunnel's socket, while one is open
    const bool throughTunnel =
        parsed.useTls && ExchangeUsesProxy(credentials.proxyServer.CString(), parsed.host.c_str());
    const char* host = parsed.host.c_str();
    const char* path = parsed.path.c_str();
    // A tunnel answered with anything but 200 is gone; a new exchange needs a new one.
    auto openTunnel = [&](int* status) -> int {
        if (!throughTunnel || tunnel.IsOpen()) return cHttpCompleted;
        int tunnelStatus = 0;
        int result = GetHttpInternal(host, parsed.port, path, credentials, nullptr, headers, &tunnelStatus, false,
                                     true, nullptr, nullptr, stop, &tunnel, timeoutSeconds);
        if (result == cHttpStopped) return result;
        if (result != cHttpCompleted || tunnelStatus != 200) {
            *status = tunnelStatus;
            return static_cast<int>(cHttpTunnelFailed);
        }
        return cHttpCompleted;
    };
    int status = 0;
    int tunnelResult = openTunnel(&status);
    int result = tunnelResult;
    if (tunnelResult == cHttpCompleted) {
        Exchange exchange = [&](const char* authorization, const char* proxyAuthorization, char* www, char* proxy,
                                int* exchangeStatus) {
            int opened = openTunnel(exchangeStatus);
            if (opened != cHttpCompleted) return opened;
            ExchangeOptions options = MakeOptions(credentials, progress, message, authorization, proxyAuthorization,
                                                  www, proxy, &tunnel, timeoutSeconds);
            if (postFile) {
                return Post(host, parsed.port, path, postFile, outputFile, headers, exchangeStatus, parsed.useTls,
                            stop, options);
            }
            return Get(host, parsed.port, path, outputFile, headers, exchangeStatus, parsed.useTls, false, stop,
                       options);
        };
        result = ChallengeLoop(exchange, credentials, host, path, &status);
    }
    EndSockets();
    if (httpStatus) *httpStatus = status;
    return result;
}

void CopyValue(const Stringy& captured, char* value, int size) {
    if (!value || size <= 0) return;
    value[0] = '\0';
    std::strncat(value, captured.CString(), static_cast<size_t>(size - 1));
}

}  // namespace

void OverrideHttps(const char* certificateFile) { CertificateFile() = certificateFile; }

const Stringy& HttpsCertificateFile() { return CertificateFile(); }

bool StartSockets() { return true; }

void EndSockets() {}

int GetHttpInternal(const char* host, uint16_t port, const char* path, AuthenticationHandler& credentials,
                    const char* outputFile, HeaderHandler& headers, int* httpStatus, bool useTls, bool tunnel,
                    ProgressCallback progress, MessageCallback message, GetStopFunctor& stop,
                    FileDescriptor* socketSlot, int timeoutSeconds) {
    Exchange exchange = [&](const char* authorization, const char* proxyAuthorization, char* www, char* proxy,
                            int* status) {
        ExchangeOptions options = MakeOptions(credentials, progress, message, authorization, proxyAuthorization, www,
                                              proxy, socketSlot, timeoutSeconds);
        return Get(host, port, path, outputFile, headers, status, useTls, tunnel, stop, options);
    };
    return ChallengeLoop(exchange, credentials, host, path, httpStatus);
}

int PostHttpInternal(const char* host, uint16_t port, const char* path, AuthenticationHandler& credentials,
                     const char* postFile, const char* outputFile, HeaderHandler& headers, int* httpStatus,
                     bool useTls, ProgressCallback progress, MessageCallback message, GetStopFunctor& stop,
                     FileDescriptor* socketSlot, int timeoutSeconds) {
    Exchange exchange = [&](const char* authorization, const char* proxyAuthorization, char* www, char* proxy,
                            int* status) {
        ExchangeOptions options = MakeOptions(credentials, progress, message, authorization, proxyAuthorization, www,
                                              proxy, socketSlot, timeoutSeconds);
        return Post(host, port, path, postFile, outputFile, headers, status, useTls, stop, options);
    };
    return ChallengeLoop(exchange, credentials, host, path, httpStatus);
}

int GetHttpWithProgress(const char* url, AuthenticationHandler& credentials, const char* outputFile,
                        HeaderHandler& headers, int* httpStatus, int timeoutSeconds, ProgressCallback progress,
                        MessageCallback message, GetStopFunctor& stop) {
    return RequestURL(url, credentials, nullptr, outputFile, headers, httpStatus, timeoutSeconds, progress, message,
                      stop);
}

int PostHttpWithProgress(const char* url, AuthenticationHandler& credentials, const char* postFile,
                         const char* outputFile, HeaderHandler& headers, int* httpStatus, int timeoutSeconds,
                         ProgressCallback progress, MessageCallback message, GetStopFunctor& stop) {
    return RequestURL(url, credentials, postFile ? postFile : "", outputFile, headers, httpStatus, timeoutSeconds,
                      progress, message, stop);
}

int GetHttpWithHeaders(const char* url, const char* outputFile, const char* captureName, char* value, int size,
                       int* httpStatus, const char* requestLines, int timeoutSeconds, GetStopFunctor& stop,
                       AuthenticationHandler& credentials) {
    ReplaceRequestHeaderHandler headers(captureName, requestLines);
    int result = GetHttpWithProgress(url, credentials, outputFile, headers, httpStatus, timeoutSeconds, nullptr,
                                     nullptr, stop);
    CopyValue(headers.CapturedValue(), value, size);
    return result;
}

int PostHttpWithHeaders(const char* url, const char* postFile, const char* outputFile, const char* captureName,
                        char* value, int size, int* httpStatus, const char* requestLines, int timeoutSeconds,
                        GetStopFunctor& stop, AuthenticationHandler& credentials) {
    ReplaceRequestHeaderHandler headers(captureName, requestLines);
    int result = PostHttpWithProgress(url, credentials, postFile, outputFile, headers, httpStatus, timeoutSeconds,
                                      nullptr, nullptr, stop);
    CopyValue(headers.CapturedValue(), value, size);
    return result;
}

int GetHttp(const char* url, const char* outputFile, const char* captureName, char* value, int size, int* httpStatus,
            int timeoutSeconds, GetStopFunctor& stop, AuthenticationHandler& credentials) {
    return GetHttpWithHeaders(url, outputFile, captureName, value, size, httpStatus, nullptr, timeoutSeconds, stop,
                              credentials);
}

int PostHttp(const char* url, const char* postFile, const char* outputFile, const char* captureName, char* value,
             int size, int* httpStatus, int timeoutSeconds, GetStopFunctor& stop, AuthenticationHandler& credentials) {
    return PostHttpWithHeaders(url, postFile, outputFile, captureName, value, size, httpStatus, nullptr,
                               timeoutSeconds, stop, credentials);
}

int GetHttpWithProgress(const char* url, AuthenticationHandler& credentials, const char* outputFile,
                        HeaderHandler& headers, int* httpStatus, ProgressCallback progress, MessageCallback message,
                        StopFunction stop) {
    GetStopAdapter adapter(stop);
    return GetHttpWithProgress(url, credentials, outputFile, headers, httpStatus, cDefaultHttpTimeoutSeconds,
                               progress, message, adapter);
}

int PostHttpWithProgress(const char* url, AuthenticationHandler& credentials, const char* postFile,
                         const char* outputFile, HeaderHandler& headers, int* httpStatus, ProgressCallback progress,
                         MessageCallback message, StopFunction stop) {
    GetStopAdapter adapter(stop);
    return PostHttpWithProgress(url, credentials, postFile, outputFile, headers, httpStatus,
                                cDefaultHttpTimeoutSeconds, progress, message, adapter);
}

int GetHttpWithHeaders(const char* url, const char* outputFile, const char* captureName, char* value, int size,
                       int* httpStatus, const char* requestLines, AuthenticationHandler& credentials,
                       StopFunction stop) {
    GetStopAdapter adapter(stop);
    return GetHttpWithHeaders(url, outputFile, captureName, value, size, httpStatus, requestLines,
                              cDefaultHttpTimeoutSeconds, adapter, credentials);
}

int PostHttpWithHeaders(const char* url, const char* postFile, const char* outputFile, const char* captureName,
                        char* value, int size, int* httpStatus, const char* requestLines, StopFunction stop,
                        AuthenticationHandler& credentials) {
    GetStopAdapter adapter(stop);
    return PostHttpWithHeaders(url, postFile, outputFile, captureName, value, size, httpStatus, requestLines,
                               cDefaultHttpTimeoutSeconds, adapter, credentials);
}

int GetHttp(const char* url, const char* outputFile, const char* captureName, char* value, int size, int* httpStatus,
            StopFunction stop, AuthenticationHandler& credentials) {
    GetStopAdapter adapter(stop);
    return GetHttp(url, outputFile, captureName, value, size, httpStatus, cDefaultHttpTimeoutSeconds, adapter,
                   credentials);
}

int PostHttp(const char* url, const char* postFile, const char* outputFile, const char* captureName, char* value,
             int size, int* httpStatus, AuthenticationHandler& credentials, StopFunction stop) {
    GetStopAdapter adapter(stop);
    return PostHttp(url, postFile, outputFile, captureName, value, size, httpStatus, cDefaultHttpTimeoutSeconds,
                    adapter, credentials);
}
