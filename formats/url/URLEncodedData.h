// URLEncodedData: a span of URL text that may hold %XX escapes, compared and
// decoded by the bytes the escapes stand for. It does not own the bytes, which
// must outlive it. URLToStringy decodes URL text into an owned Stringy. Pure
// values and functions; any thread.
#pragma once

#include "foundation/bytes/ConstData.h"
#include "foundation/strings/Stringy.h"

class URLEncodedData {
public:
    URLEncodedData() = default;
    explicit URLEncodedData(ConstData text) : m_text(text) {}
    URLEncodedData(const byte* begin, const byte* end) : m_text(begin, end) {}

    // The text as written, escapes not decoded.
    ConstData Text() const { return m_text; }
    const byte* Begin() const { return m_text.Start(); }
    const byte* End() const { return m_text.End(); }
    uint32_t Length() const { return m_text.Length(); }
    bool IsEmpty() const { return m_text.IsEmpty(); }

    // Decodes as much as fits into out (a malformed escape is copied
    // literally); when room remains, an escape cut off by the end of the text
    // is written literally too. Never throws.
    void DecodeInto(Buffer& out) const;

private:
    ConstData m_text;
};

// Equal when both decode to the same bytes: on each side a '%' followed, inside
// the span, by two hexadecimal digits (either case) stands for the byte they
// spell and every other byte for itself. "%7e" equals "~" and "%7E"; a lone
// '%' equals '%'; "%4" does not equal "J".
bool operator==(const URLEncodedData& a, const URLEncodedData& b);
inline bool operator!=(const URLEncodedData& a, const URLEncodedData& b) { return !(a == b); }

// The decoded text; an empty text gives the bufferless empty Stringy. An
// escape cut off by the end of the text ('%' or '%' and one digit) is dropped;
// a malformed escape elsewhere stays as written. Throws std::bad_alloc.
Stringy URLToStringy(ConstData text);
