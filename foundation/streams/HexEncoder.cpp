#include "foundation/streams/HexEncoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/bytes/Ascii.h"
#include "foundation/bytes/ProcessorFeatures.h"

#if defined(__x86_64__)
#include <immintrin.h>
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

#if defined(__x86_64__)

// Thirty-two bytes at a time where the processor has AVX2 (asked at run
// time): each nibble picks its digit from a 16-entry table by a byte
// shuffle, and the digits are interleaved high first. The interleaving works
// within 128-bit halves, so the halves are put back in order before the
// stores.
__attribute__((target("avx2"))) void EncodeBytesWide(const byte*& fromRef, byte*& toRef, size_t n) {
    // Local copies: the stores could otherwise alias the referenced ones.
    const byte* from = fromRef;
    byte* to = toRef;
    const __m256i digits = _mm256_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e',
                                            'f', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd',
                                            'e', 'f');
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const byte* end = from + n;
    for (; end - from >= 32; from += 32, to += 64) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        const __m256i high = _mm256_shuffle_epi8(digits, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
        const __m256i low = _mm256_shuffle_epi8(digits, _mm256_and_si256(v, nibble));
        const __m256i first = _mm256_unpacklo_epi8(high, low);  // bytes 0-7 and 16-23
        const __m256i second = _mm256_unpackhi_epi8(high, low);  // bytes 8-15 and 24-31
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_permute2x128_si256(first, second, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), _mm256_permute2x128_si256(first, second, 0x31));
    }
    fromRef = from;
    toRef = to;
}

// Sixteen bytes at a time (SSE2 is part of every x86-64): the nibbles are
// interleaved high first and each becomes '0' + n, or 'a' + n - 10 above 9.
void EncodeBytesNarrow(const byte* from, byte* to, size_t n) {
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

void EncodeBytes(const byte* from, byte* to, size_t n) {
    const byte* end = from + n;
    if (ProcessorFeatures::HasAvx2()) EncodeBytesWide(from, to, n);
    EncodeBytesNarrow(from, to, static_cast<size_t>(end - from));
}

#else

void EncodeBytes(const byte* from, byte* to, size_t n) { EncodeByPairs(from, to, n); }

#endif

}  // namespace

bool HexEncoder::HasWideVectors() { return ProcessorFeatures::HasAvx2(); }

void HexEncoder::Encode(ConstData bytes, byte* digits) { EncodeBytes(bytes.Start(), digits, bytes.Length()); }

void HexEncoder::EncodeByTable(ConstData bytes, byte* digits) { EncodeByPairs(bytes.Start(), digits, bytes.Length()); }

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
