// UFormatIterator: a cursor over the segments of one format text. A segment
// is literal text up to the next "{", or a variable: the bytes between a "{"
// and the next "}". A "}" outside a variable is literal text; there is no
// escape (the reserved variables "_obrace" and "_cbrace" write braces).
// Views only: the format's bytes must outlive the iterator. One thread.
#pragma once

#include <cstring>

#include "foundation/text/UStringRef.h"

struct UFormatSegment {
    bool variable = false;     // false: literal text
    UStringRef<UTF8> text;     // the literal text, or the name without braces
};

class UFormatIterator {
public:
    // At the format's start with its first segment read; throws
    // BadFormatStringError when that segment is a "{" without "}".
    explicit UFormatIterator(UStringRef<UTF8> format)
        : m_format(format), m_current(format.begin), m_next(format.begin) {
        GetNextSegment();
    }
    // The end iterator of the format: an empty literal segment at its end.
    static UFormatIterator End(UStringRef<UTF8> format);

    bool AtEnd() const { return m_current == m_format.end; }
    const UFormatSegment& Segment() const { return m_segment; }
    // Moves to the next segment and reads it; throws BadFormatStringError.
    UFormatIterator& operator++() {
        m_current = m_next;
        GetNextSegment();
        return *this;
    }
    bool operator==(const UFormatIterator& other) const { return m_current == other.m_current; }

    // Reads the segment that begins at the current position; inline, since
    // composing a text is mostly this scan.
    void GetNextSegment() {
        const uint8_t* end = m_format.end;
        if (m_current == end) {
            m_segment = UFormatSegment{false, UStringRef<UTF8>{m_current, m_current, false}};
            m_next = m_current;
            return;
        }
        // Literal texts run longer: the library's wide scan pays.
        const auto* found = static_cast<const uint8_t*>(std::memchr(m_current, '{', static_cast<size_t>(end - m_current)));
        const uint8_t* open = found ? found : end;
        if (open != m_current) {
            m_segment = UFormatSegment{false, UStringRef<UTF8>{m_current, open, false}};
            m_next = open;
            return;
        }
        // Names are short: a plain scan beats the library call.
        const uint8_t* close = open + 1;
        while (close < end && *close != '}') ++close;
        if (close == end) ThrowBadFormat();
        m_segment = UFormatSegment{true, UStringRef<UTF8>{open + 1, close, false}};
        m_next = close + 1;
    }

private:
    // BadFormatStringError, out of line.
    [[noreturn]] static void ThrowBadFormat();

    UFormatIterator(UStringRef<UTF8> format, const uint8_t* at) : m_format(format), m_current(at), m_next(at) {}

    UStringRef<UTF8> m_format;
    const uint8_t* m_current;
    const uint8_t* m_next;
    UFormatSegment m_segment;
};
