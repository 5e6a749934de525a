// HttpHandler: the common per-exchange state of the agent's handler-driven
// downloads: URL and user-agent texts, the answer's status and announced
// length and whether the header block is done. Derived handlers add the
// body's destination and the stop test. Used on the download job's thread.
#pragma once

#include <cstdint>

#include "foundation/strings/Stringy.h"
#include "transport/http/downloads/HttpHandlerBase.h"

class HttpHandler : public HttpHandlerBase {
public:
    // The URL text ("" when none).
    const char* URLText() override { return m_url.CString(); }
    // "User-Agent:" + agent + CR LF when the agent text is not empty.
    void ProcessRequestHeader(Stringy& request) override;
    void ProcessResponseHeader(const char*) override {}
    void SetHttpStatus(int status) override { m_httpStatus = static_cast<uint32_t>(status); }
    void SetContentLength(uint64_t length) override {
        m_contentLength = length;
        m_contentLengthKnown = true;
    }
    void SetHeadersDone() override { m_headersDone = true; }
    void ReceiveStart() override {}
    void Receive(const char*, unsigned long) override {}
    void ReceiveEnd() override {}
    void ProgressSetMessage(const char*) override {}

protected:
    Stringy m_url;
    Stringy m_userAgent;
    uint32_t m_httpStatus = 0;
    // 64 bits: files of 4 GiB and more announce lengths above 32 bits.
    uint64_t m_contentLength = 0;
    bool m_contentLengthKnown = false;
    bool m_headersDone = false;
};
