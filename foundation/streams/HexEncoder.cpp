#include "foundation/streams/HexEncoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/bytes/Ascii.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Both digits of every byte, so the bulk loop is one lookup and one 2-byte
// store per byte.
constexpr std::array<char, 512> MakeDigitPairs() {
    std::array<char, 512> pairs{};
    for (int b = 0; b < 256; ++b) {
        pairs[2 * b] = "0123456789abcdef"[b >> 4];
        pairs[2 * b + 1] = "0123456789abcdef"[b & 15];
    }
    return pairs;
}
constexpr std::array<char, 512> cDigitPairs = MakeDigitPairs();

// n bytes into 2n digits through the pair table. A counted loop over an
// index of the pointers' width, so the compiler may widen it.
void EncodeByPairs(const byte* from, byte* to, size_t n) {
    for (size_t i = 0; i < n; ++i) std::memcpy(to + 2 * i, &cDigitPairs[2 * size_t{from[i]}], 2);
}

#if defined(__SSE2__)

// Sixteen bytes at a time (SSE2 is part of every x86-64): the nibbles are
// interleaved high first and each becomes '0' + n, or 'a' + n - 10 above 9.
void EncodeBytes(const byte* from, byte* to, size_t n) {
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i letterGap = _mm_set1_epi8('a' - '0' - 10);
    const auto digits = [&](__m128i n) {
        return _mm_add_epi8(_mm_add_epi8(n, zero), _mm_and_si128(_mm_cmpgt_epi8(n, nine), letterGap));
    };
    const byte* end = from + n;
    for (; end - from >= 16; from += 16, to += 32) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), nibble);
        const __m128i low = _mm_and_si128(v, nibble);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), digits(_mm_unpacklo_epi8(high, low)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), digits(_mm_unpackhi_epi8(high, low)));
    }
    EncodeByPairs(from, to, static_cast<size_t>(end - from));
}

#else

void EncodeBytes(const byte* from, byte* to, size_t n) { EncodeByPairs(from, to, n); }

#endif

}  // namespace

char HexEncoder::Digit1(byte b) { return Ascii::HexDigit(b >> 4); }

char HexEncoder::Digit0(byte b) { return Ascii::HexDigit(b & 15); }

void HexEncoder::operator()(ConstBuffer& in, Buffer& out) {
    if (m_pendingDigit) {
        if (out.Exhausted()) return;
        out << m_pendingDigit;
        m_pendingDigit = 0;
    }
    const uint32_t n = std::min(in.UnreadLength(), out.UnusedLength() / 2);
    EncodeBytes(in.Current(), out.Current(), n);
    in.Advance(n);
    out.Advance(2 * n);
    if (in.Exhausted() || out.UnusedLength() != 1) return;
    const byte b = in.ReadByte();
    out << static_cast<byte>(Digit1(b));
    m_pendingDigit = static_cast<byte>(Digit0(b));
}
