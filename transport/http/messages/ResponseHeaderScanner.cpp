#include "transport/http/messages/ResponseHeaderScanner.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsBreak(char c) { return c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(const char* text, size_t length, const char* prefix) {
    size_t prefixLength = std::strlen(prefix);
    if (length < prefixLength) return false;
    for (size_t i = 0; i < prefixLength; ++i) {
        if (Lower(text[i]) != prefix[i]) return false;
    }
    return true;
}

// The value after a header name: blanks at both ends removed, cut to max.
std::string TrimmedValue(const char* value, const char* end, size_t max) {
    while (value < end && IsBlank(*value)) ++value;
    while (end > value && IsBlank(end[-1])) --end;
    return std::string(value, std::min(static_cast<size_t>(end - value), max));
}

}  // namespace

size_t ResponseHeaderScanner::Scan(const char* data, size_t count) {
    size_t consumed = 0;
    while (consumed < count && !m_ended && !m_failed) {
        char c = data[consumed++];
        if (!IsBreak(c)) {
            if (m_block.size() >= cMaxBlockLength) {
                m_failed = true;
                break;
            }
            m_block += c;
            m_last = c;
            continue;
        }
        if (c == '\n' && m_last == '\r') {
            m_last = '\n';
            continue;
        }
        if (IsBreak(m_last)) {
            m_last = c;
            m_ended = true;
            std::transform(m_block.begin(), m_block.end(), m_block.begin(), Lower);
            break;
        }
        EndLine(c);
    }
    return consumed;
}

void ResponseHeaderScanner::EndLine(char terminator) {
    if (m_block.size() >= cMaxBlockLength) {
        m_failed = true;
        return;
    }
    bool firstLine = m_lineStart == 0;
    ExamineLine(m_block.data() + m_lineStart, m_block.size() - m_lineStart, firstLine);
    m_block += terminator;
    m_last = terminator;
    m_lineStart = m_block.size();
}

void ResponseHeaderScanner::ExamineLine(const char* line, size_t length, bool firstLine) {
    const char* end = line + length;
    if (firstLine && StartsWithNoCase(line, length, "http/")) {
        const char* status = line;
        while (status < end && !IsBlank(*status)) ++status;
        while (status < end && IsBlank(*status)) ++status;
        int value = 0;
        for (; status < end && IsDigit(*status) && value < 100000; ++status) value = value * 10 + (*status - '0');
        m_status = value;
        return;
    }
    static constexpr char cLength[] = "content-length:";
    static constexpr char cWww[] = "www-authenticate:";
    static constexpr char cProxy[] = "proxy-authenticate:";
    if (StartsWithNoCase(line, length, cLength)) {
        ReadContentLength(line + sizeof cLength - 1, end);
    } else if (StartsWithNoCase(line, length, cWww)) {
        m_wwwAuthenticate = TrimmedValue(line + sizeof cWww - 1, end, cMaxChallengeLength);
    } else if (StartsWithNoCase(line, length, cProxy)) {
        m_proxyAuthenticate = TrimmedValue(line + sizeof cProxy - 1, end, cMaxChallengeLength);
    }
}

void ResponseHeaderScanner::ReadContentLength(const char* value, const char* end) {
    while (value < end && IsBlank(*value)) ++value;
    while (end > value && IsBlank(end[-1])) --end;
    if (value == end) {
        m_failed = true;
        return;
    }
    uint64_t length = 0;
    for (; value < end; ++value) {
        // A length beyond 2^60 is no file this client could write either.
        if (!IsDigit(*value) || length > (uint64_t{1} << 60)) {
            m_failed = true;
            return;
        }
        length = length * 10 + static_cast<uint64_t>(*value - '0');
    }
    m_contentLength = length;
    m_lengthAnnounced = true;
}
