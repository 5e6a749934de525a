// The request-style HTTP client's entry points (the GetHttp/PostHttp family)
// and its process-wide CA file. Each entry parses an "http://" or "https://"
// URL, runs one exchange (HttpExchange) inside the challenge loop that
// answers a server's 401 or a proxy's 407 once each with Basic credentials,
// and, for HTTPS through a proxy, first opens a CONNECT tunnel. Every entry
// returns an HttpResult and puts the final HTTP status into *httpStatus.
// The entries run on the calling thread (the exchange on a worker); the CA
// file is written once by the agent's start-up before any request and only
// read afterwards, without a lock.
#pragma once

#include <cstdint>

#include "foundation/strings/Stringy.h"
#include "transport/http/requests/HttpExchange.h"

class AuthenticationHandler;
class FileDescriptor;
class GetStopFunctor;
class HeaderHandler;
using StopFunction = bool (*)();

// Stores the CA file that verifies this client's TLS servers; an empty or
// null name means the TLS library's default trust locations.
void OverrideHttps(const char* certificateFile);
// The stored CA file name ("" when none).
const Stringy& HttpsCertificateFile();

// The socket layer needs no start on this platform: true, and nothing.
bool StartSockets();
void EndSockets();

// The time-out of the entries that take a plain stop function.
constexpr int cDefaultHttpTimeoutSeconds = 60;

// The challenge loop around Get or Post. The stored proxy authorisation is
// sent first; a 401 (then a 407) is answered once from the credentials; an
// unanswerable challenge ends with cHttpAuthenticationFailed. After a final
// 200 the proxy authorisation that was sent is stored, after anything else
// the stored one is cleared.
int GetHttpInternal(const char* host, uint16_t port, const char* path, AuthenticationHandler& credentials,
                    const char* outputFile, HeaderHandler& headers, int* httpStatus, bool useTls, bool tunnel,
                    ProgressCallback progress, MessageCallback message, GetStopFunctor& stop,
                    FileDescriptor* socketSlot, int timeoutSeconds);
int PostHttpInternal(const char* host, uint16_t port, const char* path, AuthenticationHandler& credentials,
                     const char* postFile, const char* outputFile, HeaderHandler& headers, int* httpStatus,
                     bool useTls, ProgressCallback progress, MessageCallback message, GetStopFunctor& stop,
                     FileDescriptor* socketSlot, int timeoutSeconds);

// The URL layer: cHttpBadURL for a null or empty URL or one whose host or
// path ParseHttpTarget refuses, cHttpBadScheme for any scheme but "http://"
// and "https://" (case counts), all without a thread, lookup or connection.
int GetHttpWithProgress(const char* url, AuthenticationHandler& credentials, const char* outputFile,
                        HeaderHandler& headers, int* httpStatus, int timeoutSeconds, ProgressCallback progress,
                        MessageCallback message, GetStopFunctor& stop);
int PostHttpWithProgress(const char* url, AuthenticationHandler& credentials, const char* postFile,
                         const char* outputFile, HeaderHandler& headers, int* httpStatus, int timeoutSeconds,
                         ProgressCallback progress, MessageCallback message, GetStopFunctor& stop);

// With a ReplaceRequestHeaderHandler: afterwards the captured value of the
// header captureName (lower case with its colon), or "", is copied into
// value (at most size-1 characters and a NUL) when value and size are given.
int GetHttpWithHeaders(const char* url, const char* outputFile, const char* captureName, char* value, int size,
                       int* httpStatus, const char* requestLines, int timeoutSeconds, GetStopFunctor& stop,
                       AuthenticationHandler& credentials);
int PostHttpWithHeaders(const char* url, const char* postFile, const char* outputFile, const char* captureName,
                        char* value, int size, int* httpStatus, const char* requestLines, int timeoutSeconds,
                        GetStopFunctor& stop, AuthenticationHandler& credentials);
int GetHttp(const char* url, const char* outputFile, const char* captureName, char* value, int size, int* httpStatus,
            int timeoutSeconds, GetStopFunctor& stop, AuthenticationHandler& credentials);
int PostHttp(const char* url, const char* postFile, const char* outputFile, const char* captureName, char* value,
             int size, int* httpStatus, int timeoutSeconds, GetStopFunctor& stop, AuthenticationHandler& credentials);

// The same with a plain stop function (null: never stop) and a time-out of
// cDefaultHttpTimeoutSeconds.
int GetHttpWithProgress(const char* url, AuthenticationHandler& credentials, const char* outputFile,
                        HeaderHandler& headers, int* httpStatus, ProgressCallback progress, MessageCallback message,
                        StopFunction stop);
int PostHttpWithProgress(const char* url, AuthenticationHandler& credentials, const char* postFile,
                         const char* outputFile, HeaderHandler& headers, int* httpStatus, ProgressCallback progress,
                         MessageCallback message, StopFunction stop);
int GetHttpWithHeaders(const char* url, const char* outputFile, const char* captureName, char* value, int size,
                       int* httpStatus, const char* requestLines, AuthenticationHandler& credentials,
                       StopFunction stop);
int PostHttpWithHeaders(const char* url, const char* postFile, const char* outputFile, const char* captureName,
                        char* value, int size, int* httpStatus, const char* requestLines, StopFunction stop,
                        AuthenticationHandler& credentials);
int GetHttp(const char* url, const char* outputFile, const char* captureName, char* value, int size, int* httpStatus,
            StopFunction stop, AuthenticationHandler& credentials);
int PostHttp(const char* url, const char* postFile, const char* outputFile, const char* captureName, char* value,
             int size, int* httpStatus, AuthenticationHandler& credentials, StopFunction stop);
