// One exchange of the request-style HTTP/1.0 client: Get or Post sends one
// request, over TCP or TLS, directly or through a proxy, and writes the
// response body to a file. The exchange runs on a worker thread of its own;
// the calling thread waits for it, asking the stop functor every 10 ms, and
// is woken as soon as the worker finishes. A stop during the name lookup
// returns at once (the worker ends by itself once the resolver returns); a
// stop later shuts the socket down, which wakes the worker's blocking call,
// and returns once the worker has ended, so nothing is written after the
// call returns. The worker and the caller share one reference-counted state;
// the socket belongs to that state and is closed by whichever side lets go
// last. The header handler and the callbacks are called on the worker thread.
#pragma once

#include <cstdint>

class FileDescriptor;
class GetStopFunctor;
class HeaderHandler;

using ProgressCallback = bool (*)(unsigned long bytes);
using MessageCallback = bool (*)(const char* text);

// The optional parts of one exchange.
struct ExchangeOptions {
    ProgressCallback progress = nullptr;
    MessageCallback message = nullptr;
    // Values of the "Authorization: " and "Proxy-Authorization: " lines; null
    // or empty for none.
    const char* authorization = nullptr;
    const char* proxyAuthorization = nullptr;
    // Buffers that receive the challenge values of a 401 or 407 answer (at
    // most size-1 characters and a NUL); null for none.
    char* wwwAuthenticate = nullptr;
    int wwwAuthenticateSize = 0;
    char* proxyAuthenticate = nullptr;
    int proxyAuthenticateSize = 0;
    // Null or empty: no proxy.
    const char* proxyServer = nullptr;
    uint16_t proxyPort = 0;
    // In: a socket to use without connecting (an established tunnel), or
    // nothing held. Out: the open socket after a 200 answer, else nothing
    // held. Null: no slot.
    FileDescriptor* socketSlot = nullptr;
    // Send and receive time-out of the socket; 0 or less: none.
    int timeoutSeconds = 0;
};

// One GET of path from host:port into outputFile (null or empty: the body is
// dropped). tunnel: a CONNECT to the proxy for host:port instead, ending
// after its 200 answer with the tunnel's socket in the slot. Returns an
// HttpResult (0 with *httpStatus set for any answer, 3xx and errors too).
int Get(const char* host, uint16_t port, const char* path, const char* outputFile, HeaderHandler& headers,
        int* httpStatus, bool useTls, bool tunnel, GetStopFunctor& stop, const ExchangeOptions& options);

// One POST of the bytes of postFile; as Get without the tunnel.
int Post(const char* host, uint16_t port, const char* path, const char* postFile, const char* outputFile,
         HeaderHandler& headers, int* httpStatus, bool useTls, GetStopFunctor& stop, const ExchangeOptions& options);
