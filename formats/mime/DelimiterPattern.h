// DelimiterPattern: the bytes "--" boundary "--" that the multipart splitters
// compare each body line with, held in an 80-byte buffer inside the object.
// A line is a delimiter line when it begins with all but the last two bytes,
// the closing delimiter when it begins with all of them. A boundary whose
// pattern does not fit (more than 76 bytes; RFC 2046 allows 70) is refused
// with MultipartBoundaryTooLong: a cut pattern would make every delimiter
// look like the closing one and lose every part. A plain value; its
// searches may be used by any number of threads at once.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"

ZIV_EXCEPTION_CLASS(MultipartBoundaryTooLong, DebuggableException);

class DelimiterPattern {
public:
    static constexpr uint32_t cCapacity = 80;
    static constexpr uint32_t cMaxBoundaryLength = cCapacity - 4;

    DelimiterPattern() { Set(ConstData()); }
    // Throws MultipartBoundaryTooLong for a boundary of more than 76 bytes.
    explicit DelimiterPattern(ConstData boundary) { Set(boundary); }
    void Set(ConstData boundary);

    ConstData Bytes() const { return ConstData(m_bytes, m_length); }
    uint32_t Length() const { return m_length; }

    // Compares text with the pattern from byte `matched` on; returns how many
    // further bytes agree.
    uint32_t Match(uint32_t matched, ConstData text) const {
        const uint32_t room = m_length - matched;
        const uint32_t n = text.Length() < room ? text.Length() : room;
        uint32_t i = 0;
        while (i < n && text[i] == m_bytes[matched + i]) ++i;
        return i;
    }

    // The first line start in [from, end) of the run of lines that begins
    // at runStart (runStart itself, or a byte after CR or LF) where a
    // delimiter line begins, all but the last two pattern bytes inside the
    // run; end when there is none. 32 positions a step where the processor
    // has AVX2, memmem otherwise and near the end of the run.
    const byte* FindDelimiterLine(const byte* runStart, const byte* from, const byte* end) const;
    // The same with memmem throughout: the plain path the wide one is
    // checked against.
    const byte* FindDelimiterLinePlain(const byte* runStart, const byte* from, const byte* end) const;

private:
    byte m_bytes[cCapacity] = {};
    uint32_t m_length = 0;
};
