// The integer results of the request-style HTTP client (Get, Post and the
// GetHttp/PostHttp family): 0 for a completed exchange, whose HTTP status
// then tells the outcome, a negative code otherwise. The transport facade
// maps them to transfer status codes.
#pragma once

enum HttpResult : int {
    cHttpCompleted = 0,
    // The URL's scheme is neither "http://" nor "https://".
    cHttpBadScheme = -2,
    cHttpNoMemory = -3,
    // GET: the output file cannot be created.
    cHttpOutputFileFailed = -5,
    cHttpLookupFailed = -6,
    cHttpSocketCreateFailed = -7,
    cHttpConnectFailed = -8,
    // Sending the request or the body failed or was short.
    cHttpSendFailed = -9,
    // Receiving failed: a read error, a body shorter than its announced
    // length, an unreadable length, or a header block over its cap.
    cHttpReceiveFailed = -10,
    // The body ran past the bound its caller set (HeaderHandler's
    // m_bodyByteLimit); the output file was deleted.
    cHttpBodyTooLong = -11,
    cHttpTlsSessionFailed = -12,
    // The TLS handshake, server verification included, failed.
    cHttpTlsHandshakeFailed = -13,
    // The URL is empty, its host or path cannot be written into a request as
    // it stands (ParseHttpTarget), or host and path are too long for the
    // request line.
    cHttpBadURL = -20,
    // The CONNECT tunnel through the proxy failed.
    cHttpTunnelFailed = -21,
    // GET: the worker thread could not be created or ended before it started.
    cHttpThreadFailed = -22,
    cHttpWorkerException = -23,
    // POST: the worker ended before it started (post file missing, no host).
    cHttpPostNotStarted = -25,
    // A 401 or 407 challenge could not be answered (no Basic scheme, no
    // credentials, or the same challenge a second time).
    cHttpAuthenticationFailed = -26,
    // A stop was requested, or a progress or message callback answered false.
    cHttpStopped = -100,
};
