// HeaderHandler: the request and response header hooks of one HTTP exchange.
// ProcessRequestHeader appends the agent's throttle lines and its User-Agent
// line to the request; ProcessResponseHeader reads the announced length, the
// status and the back-channel request from the lower-cased response header
// block. Registration, command polling and report posts derive their own
// handlers. Owned by the caller; the HTTP client calls it on the exchange's
// worker thread while the caller only polls, and never after the call has
// returned.
#pragma once

#include <cstdint>

#include "foundation/strings/ClientVersion.h"
#include "foundation/strings/Stringy.h"
#include "transport/http/messages/BodyByteLimit.h"

using ContentLengthCallback = void (*)(uint32_t length);

class HeaderHandler {
public:
    explicit HeaderHandler(const char* agent = "", ContentLengthCallback callback = nullptr)
        : m_agent(agent), m_contentLengthCallback(callback) {}
    virtual ~HeaderHandler() = default;

    // Reads the block (status line first, one CR or LF after each line, ASCII
    // letters lower-cased): "content-length:" (a value of 0 or less sets
    // m_zeroLength; a positive one is stored and handed to the callback),
    // the status after "http/", and whether "x-ziv-sendbackchannel:" occurs.
    // A null block changes nothing. Throws nothing.
    virtual void ProcessResponseHeader(const char* block);
    // Appends, each line ending in CR LF: the bandwidth lines when a limit is
    // set ("x-ziv-download-bytespersecond:" and the group line), the dynamic
    // throttle lines when that is on, and always "User-Agent: (<agent>
    // 7.1.8.13)". Throws what Stringy's append throws.
    virtual void ProcessRequestHeader(Stringy& request);

    bool m_zeroLength = false;
    uint32_t m_contentLength = 0;
    Stringy m_agent;
    ContentLengthCallback m_contentLengthCallback;
    uint32_t m_httpStatus = 0;
    // 0: no throttle request.
    uint32_t m_limitBytesPerSecond = 0;
    bool m_dynamicThrottle = false;
    uint32_t m_dynamicMaxBytesPerSecond = 0;
    uint32_t m_dynamicMinBytesPerSecond = 0;
    uint32_t m_dynamicPercentage = 0;
    // Empty: no throttle group.
    Stringy m_throttleGroup;
    // The response asked for arrival-time reports on the connection.
    bool m_sendBackChannel = false;
    // The most bytes the response body may hold when the caller knows its
    // size (a listed file's or archive's): a longer body ends the exchange
    // with cHttpBodyTooLong at its first chunk past the bound, and the
    // output file is deleted. BodyByteLimit::cNone: no bound.
    uint64_t m_bodyByteLimit = BodyByteLimit::cNone;
};

