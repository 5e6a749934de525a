#include "transport/http/messages/HeaderHandler.h"

#include <cstring>
#include <string>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The decimal number at text (optionally signed); digits beyond what a
// 64-bit value holds saturate.
int64_t ReadSignedDecimal(const char* text) {
    bool negative = false;
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        if (value < (int64_t{1} << 40)) value = value * 10 + (*text - '0');
    }
    return negative ? -value : value;
}

}  // namespace

void HeaderHandler::ProcessResponseHeader(const char* block) {
    if (!block) return;
    if (const char* length = std::strstr(block, "content-length:")) {
        const char* value = length + std::strlen("content-length:");
        while (IsBlank(*value)) ++value;
        int64_t announced = ReadSignedDecimal(value);
        if (announced <= 0) {
            m_zeroLength = true;
            m_contentLength = 0;
        } else {
            m_contentLength = announced > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(announced);
            if (m_contentLengthCallback) m_contentLengthCallback(m_contentLength);
        }
    }
    if (const char* version = std::strstr(block, "http/")) {
        const char* status = version;
        while (*status && !IsBlank(*status) && *status != '\r' && *status != '\n') ++status;
        while (IsBlank(*status)) ++status;
        int64_t value = ReadSignedDecimal(status);
        m_httpStatus = value < 0 || value > UINT32_MAX ? 0 : static_cast<uint32_t>(value);
    }
    m_sendBackChannel = std::strstr(block, "x-ziv-sendbackchannel:") != nullptr;
}

void HeaderHandler::ProcessRequestHeader(Stringy& request) {
    std::string lines;
    if (m_limitBytesPerSecond != 0) {
        lines += "x-ziv-download-bytespersecond:" + std::to_string(m_limitBytesPerSecond) + "\r\n";
        if (!m_throttleGroup.IsEmpty()) lines += std::string("x-ziv-download-throttlegroup:") + m_throttleGroup.CString() + "\r\n";
    }
    if (m_dynamicThrottle) {
        lines += "x-ziv-dynamic-enabled: 1\r\n";
        lines += "x-ziv-dynamic-maxbytespersecond:" + std::to_string(m_dynamicMaxBytesPerSecond) + "\r\n";
        lines += "x-ziv-dynamic-minbytespersecond:" + std::to_string(m_dynamicMinBytesPerSecond) + "\r\n";
        lines += "x-ziv-dynamic-percentage:" + std::to_string(m_dynamicPercentage) + "\r\n";
    }
    lines += std::string("User-Agent: (") + m_agent.CString() + " " + cClientVersionText + ")\r\n";
    request += lines.c_str();
}
