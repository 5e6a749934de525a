// ResponseHeaderScanner: reads the header block of an HTTP response as it
// arrives, split at any byte: the status of the first line, the announced
// Content-Length and the values of the two authenticate headers. Lines may
// end in CR LF, a bare CR or a bare LF; the block ends at the empty line.
// The block is kept (one terminator per line, CR for CR LF) and lower-cased
// once complete, for the header hooks. One scanner per response, used by the
// thread that reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ResponseHeaderScanner {
public:
    // The most a header block may hold; a longer one fails the response, so
    // a peer cannot make the client grow its memory without end.
    static constexpr size_t cMaxBlockLength = 64 * 1024;
    // The most kept of an authenticate value.
    static constexpr size_t cMaxChallengeLength = 1023;

    // Consumes bytes until the empty line that ends the block has been
    // consumed (then Ended()), the scan fails (then Failed()), or the bytes
    // run out. Returns how many bytes were consumed; the rest is body. Once
    // ended or failed it consumes nothing. Throws std::bad_alloc.
    size_t Scan(const char* data, size_t count);

    bool Ended() const { return m_ended; }
    // The block passed cMaxBlockLength, or a Content-Length value is not a
    // decimal number (white space around it is allowed).
    bool Failed() const { return m_failed; }
    // The status of an "HTTP/" first line; 0 until one was read.
    int Status() const { return m_status; }
    bool LengthAnnounced() const { return m_lengthAnnounced; }
    uint64_t ContentLength() const { return m_contentLength; }
    // The last byte consumed: the engine skips an LF that follows a final CR.
    char LastCharacter() const { return m_last; }
    // The values of "www-authenticate:" and "proxy-authenticate:", blanks
    // around them removed; empty when absent.
    const std::string& WwwAuthenticate() const { return m_wwwAuthenticate; }
    const std::string& ProxyAuthenticate() const { return m_proxyAuthenticate; }
    // The block so far; lower-cased (A to Z only) once Ended().
    const std::string& Block() const { return m_block; }

private:
    void EndLine(char terminator);
    void ExamineLine(const char* line, size_t length, bool firstLine);
    void ReadContentLength(const char* value, const char* end);

    std::string m_block;
    size_t m_lineStart = 0;
    char m_last = '\0';
    bool m_ended = false;
    bool m_failed = false;
    int m_status = 0;
    bool m_lengthAnnounced = false;
    uint64_t m_contentLength = 0;
    std::string m_wwwAuthenticate;
    std::string m_proxyAuthenticate;
};
