// HttpHandlerBase: the receiver of a handler-driven HTTP GET (HttpGet): it
// names the URL, adds request header lines, reads the response header and
// takes the body chunk by chunk; its GetStop throws to end the transfer. The
// flag asks HttpGet for arrival-time reports. Used on the thread that runs
// HttpGet; derived classes say what else may touch them.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/strings/Stringy.h"

class HttpHandlerBase {
public:
    virtual ~HttpHandlerBase() = default;

    virtual const char* URLText() = 0;
    // Appends complete header lines, each ending in CR LF.
    virtual void ProcessRequestHeader(Stringy& request) = 0;
    // The lower-cased response header block, status line first.
    virtual void ProcessResponseHeader(const char* block) = 0;
    virtual void SetHttpStatus(int status) = 0;
    virtual void SetContentLength(uint64_t length) = 0;
    virtual void SetHeadersDone() = 0;
    virtual void SetFlag(bool flag) { m_flag = flag; }
    virtual bool GetFlag() const { return m_flag; }
    virtual void ReceiveStart() = 0;
    virtual void Receive(const char* data, unsigned long length) = 0;
    virtual void ReceiveEnd() = 0;
    virtual void ProgressSetMessage(const char* text) = 0;
    // Returns when the transfer may go on; throws to stop it.
    virtual void GetStop() = 0;

    // One header line of the block (name matched ignoring case at a line's
    // start, continuation lines included, without the final break), or an
    // empty view.
    static ConstData ExtractHeaderLine(ConstData block, ConstData name);
    // The value part of that line, after the name's colon, leading white
    // space kept; an empty view when there is none.
    static ConstData ExtractHeaderValue(ConstData block, ConstData name);

private:
    bool m_flag = false;
};
