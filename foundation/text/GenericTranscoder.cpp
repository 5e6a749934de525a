#include "foundation/text/GenericTranscoder.h"

#include <cstring>

namespace {

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// How many bytes, starting at s, decide the UTF-8 code there: 1 for ASCII;
// 2 or 3 when the lead and its followers fit the two- or three-byte
// pattern; 4 otherwise (fitting the four-byte pattern or none). 0 when the
// available bytes end before that is known.
uint32_t DecidingLength(const uint8_t* s, uint32_t available) {
    const uint8_t b0 = s[0];
    if (b0 < 0x80) return 1;
    if (available < 2) return 0;
    if ((b0 & 0xE0) == 0xC0 && IsContinuation(s[1])) return 2;
    if (available < 3) return 0;
    if ((b0 & 0xF0) == 0xE0 && IsContinuation(s[1]) && IsContinuation(s[2])) return 3;
    if (available < 4) return 0;
    return 4;
}

// The value of a decided code of n bytes. Besides bytes that fit no pattern,
// RFC 3629 refuses overlong forms (a value that a shorter form could hold),
// surrogates and values above 0x10FFFF: text from outside must not smuggle
// bytes such as '/' or NUL past checks in disguise.
uint32_t DecodeUTF8(const uint8_t* s, uint32_t n) {
    switch (n) {
    case 1:
        return s[0];
    case 2: {
        const uint32_t v = (s[0] & 0x1Fu) << 6 | (s[1] & 0x3Fu);
        if (v < 0x80) throw InvalidTextEncoding();
        return v;
    }
    case 3: {
        const uint32_t v = (s[0] & 0x0Fu) << 12 | (s[1] & 0x3Fu) << 6 | (s[2] & 0x3Fu);
        if (v < 0x800 || (v & 0x1FF800) == 0xD800) throw InvalidTextEncoding();
        return v;
    }
    default: {
        if ((s[0] & 0xF8) != 0xF0 || !IsContinuation(s[1]) || !IsContinuation(s[2]) || !IsContinuation(s[3])) {
            throw InvalidTextEncoding();
        }
        const uint32_t v = (s[0] & 0x07u) << 18 | (s[1] & 0x3Fu) << 12 | (s[2] & 0x3Fu) << 6 | (s[3] & 0x3Fu);
        if (v < 0x10000 || v > 0x10FFFF) throw InvalidTextEncoding();
        return v;
    }
    }
}

// Writes the UTF-8 form of c (at most 4 bytes) and returns the byte count.
uint32_t EncodeUTF8(uint32_t c, uint8_t* to) {
    if ((c & 0x1FF800) == 0xD800 || c >= 0x110000) throw InvalidTextEncoding();
    if (c < 0x80) {
        to[0] = static_cast<uint8_t>(c);
        return 1;
    }
    if (c < 0x800) {
        to[0] = static_cast<uint8_t>(0xC0 | c >> 6);
        to[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        to[0] = static_cast<uint8_t>(0xE0 | c >> 12);
        to[1] = static_cast<uint8_t>(0x80 | (c >> 6 & 0x3F));
        to[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        return 3;
    }
    to[0] = static_cast<uint8_t>(0xF0 | c >> 18);
    to[1] = static_cast<uint8_t>(0x80 | (c >> 12 & 0x3F));
    to[2] = static_cast<uint8_t>(0x80 | (c >> 6 & 0x3F));
    to[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    return 4;
}

constexpr uint64_t cHighBits = 0x8080808080808080ull;

// ---- UTF-8 to UTF-32 ------------------------------------------------------

// Joins the held bytes with the first bytes of the chunk [p, end), p != end.
// Either the code is decided (its value is stored, held becomes 0) or the
// chunk ends first (all of it is held). Returns where the chunk goes on.
const uint8_t* CompleteHeldCode(uint8_t* holding, uint32_t& held, const uint8_t* p, const uint8_t* end,
                                uint32_t* area, uint32_t& used) {
    uint8_t code[4];
    std::memcpy(code, holding, held);
    uint32_t length = held;
    while (length < 4 && p + (length - held) != end) {
        code[length] = p[length - held];
        ++length;
    }
    const uint32_t n = DecidingLength(code, length);
    if (n == 0) {
        std::memcpy(holding, code, length);
        held = length;
        return end;
    }
    area[used++] = DecodeUTF8(code, n);
    const uint8_t* next = p + (n - held);
    held = 0;
    return next;
}

}  // namespace

template <>
void GenericTranscoder<UTF32, UTF8>::Receive(ConstArrayOf<uint8_t> text) {
    static constexpr uint32_t cAsciiRun = 8;
    uint32_t area[cAreaUnits];
    uint32_t used = 0;
    const uint8_t* p = text.begin;
    const uint8_t* const end = text.end;
    if (m_held != 0 && p != end) p = CompleteHeldCode(m_holding, m_held, p, end, area, used);
    while (p != end) {
        if (used == cAreaUnits) {
            m_downstream->Receive(ConstArrayOf<uint32_t>{area, area + used});
            used = 0;
        }
        // Runs of ASCII, eight bytes at a time.
        while (end - p >= cAsciiRun && cAreaUnits - used >= cAsciiRun) {
            uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if (word & cHighBits) break;
            for (uint32_t i = 0; i < cAsciiRun; ++i) area[used + i] = p[i];
            p += cAsciiRun;
            used += cAsciiRun;
        }
        if (p == end || used == cAreaUnits) continue;
        const uint32_t n = DecidingLength(p, static_cast<uint32_t>(end - p));
        if (n == 0) {
            m_held = static_cast<uint32_t>(end - p);
            std::memcpy(m_holding, p, m_held);
            break;
        }
        area[used++] = DecodeUTF8(p, n);
        p += n;
    }
    if (used) m_downstream->Receive(ConstArrayOf<uint32_t>{area, area + used});
}

// ---- UTF-32 to UTF-8 ------------------------------------------------------

template <>
void GenericTranscoder<UTF8, UTF32>::Receive(ConstArrayOf<uint32_t> text) {
    static constexpr uint32_t cLongestCode = 4;
    uint8_t area[cAreaUnits];
    uint32_t used = 0;
    for (const uint32_t* p = text.begin; p != text.end; ++p) {
        if (cAreaUnits - used < cLongestCode) {
            m_downstream->Receive(ConstArrayOf<uint8_t>{area, area + used});
            used = 0;
        }
        used += EncodeUTF8(*p, area + used);
    }
    if (used) m_downstream->Receive(ConstArrayOf<uint8_t>{area, area + used});
}

// ---- Latin-1 to UTF-8 -----------------------------------------------------

template <>
void GenericTranscoder<UTF8, Latin1>::Receive(ConstArrayOf<uint8_t> text) {
    // Latin-1 makes at most two bytes, but the area is cut as for every
    // transcoder into UTF-8: before a code, when less than four bytes are left.
    static constexpr uint32_t cLongestCode = 4;
    uint8_t area[cAreaUnits];
    uint32_t used = 0;
    for (const uint8_t* p = text.begin; p != text.end; ++p) {
        if (cAreaUnits - used < cLongestCode) {
            m_downstream->Receive(ConstArrayOf<uint8_t>{area, area + used});
            used = 0;
        }
        const uint8_t b = *p;
        if (b < 0x80) {
            area[used++] = b;
            continue;
        }
        area[used++] = static_cast<uint8_t>(0xC0 | b >> 6);
        area[used++] = static_cast<uint8_t>(0x80 | (b & 0x3F));
    }
    if (used) m_downstream->Receive(ConstArrayOf<uint8_t>{area, area + used});
}

template class GenericTranscoder<UTF8, UTF32>;
template class GenericTranscoder<UTF32, UTF8>;
template class GenericTranscoder<UTF8, Latin1>;
