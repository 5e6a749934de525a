#include "crypto/openssl/digests/SHA1Instructions.h"

#include <cstring>
#include <utility>

#include "foundation/bytes/ByteOrder.h"
#include "foundation/bytes/ProcessorFeatures.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ZIV_SHA1_INSTRUCTIONS 1
#endif

namespace {

#ifdef ZIV_SHA1_INSTRUCTIONS

constexpr uint32_t cBlock = 64;
// The state before the first block, FIPS 180-4 5.3.1.
constexpr uint32_t cInitialState[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};

#define ZIV_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// Four of the eighty rounds: group g of twenty, with message words 4g to
// 4g+3 in m[g % 4]. sha1nexte makes the E input of these rounds from the
// state before the last group (e) and the words; sha1rnds4 does the rounds
// with the function and constant of g / 5. The schedule of later words runs
// alongside: words 4(g+1).. are finished (msg2), 4(g+2).. take the words of
// g (xor), 4(g+3).. begin (msg1), each in the register of the words it
// replaces, none of them the one these rounds read.
template <int g>
ZIV_SHA_TARGET __attribute__((always_inline)) inline void Rounds(__m128i (&m)[4], __m128i& abcd, __m128i& e,
                                                                  const byte* block, __m128i byteOrder) {
    if constexpr (g < 4) {
        m[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * g)), byteOrder);
    }
    const __m128i input = g == 0 ? _mm_add_epi32(e, m[0]) : _mm_sha1nexte_epu32(e, m[g % 4]);
    e = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, input, g / 5);
    if constexpr (g >= 3 && g <= 18) m[(g + 1) % 4] = _mm_sha1msg2_epu32(m[(g + 1) % 4], m[g % 4]);
    if constexpr (g >= 2 && g <= 17) m[(g + 2) % 4] = _mm_xor_si128(m[(g + 2) % 4], m[g % 4]);
    if constexpr (g >= 1 && g <= 16) m[(g + 3) % 4] = _mm_sha1msg1_epu32(m[(g + 3) % 4], m[g % 4]);
}

template <int... g>
ZIV_SHA_TARGET __attribute__((always_inline)) inline void AllRounds(__m128i (&m)[4], __m128i& abcd, __m128i& e,
                                                                     const byte* block, __m128i byteOrder,
                                                                     std::integer_sequence<int, g...>) {
    (Rounds<g>(m, abcd, e, block, byteOrder), ...);
}

// Adds count 64-byte blocks at p to the state: abcd holds A to D from the
// highest lane down, e holds E alone in the highest lane.
ZIV_SHA_TARGET __attribute__((always_inline)) inline void Compress(__m128i& abcd, __m128i& e, const byte* p,
                                                                    uint32_t count, __m128i byteOrder) {
    for (; count > 0; --count, p += cBlock) {
        const __m128i abcdBefore = abcd;
        const __m128i eBefore = e;
        __m128i m[4];
        AllRounds(m, abcd, e, p, byteOrder, std::make_integer_sequence<int, 20>());
        // e holds the state before the last group: its A, turned, is the
        // new E, added to the block's first E as abcd is to its first ABCD.
        e = _mm_sha1nexte_epu32(e, eBefore);
        abcd = _mm_add_epi32(abcd, abcdBefore);
    }
}

// The whole blocks straight from the bytes; the rest, the 0x80 byte and the
// bit count (big-endian, in the last 8 bytes) in one or two blocks of a
// local tail. The state stays in registers throughout.
ZIV_SHA_TARGET void DigestWithInstructions(const byte* p, uint32_t length, byte* digest) {
    // Words are big-endian: reversing all 16 bytes turns each word and puts
    // word 0 in the highest lane, where the instructions want it.
    const __m128i byteOrder = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    __m128i abcd = _mm_set_epi32(static_cast<int>(cInitialState[0]), static_cast<int>(cInitialState[1]),
                                 static_cast<int>(cInitialState[2]), static_cast<int>(cInitialState[3]));
    __m128i e = _mm_set_epi32(static_cast<int>(cInitialState[4]), 0, 0, 0);
    const uint32_t whole = length / cBlock;
    Compress(abcd, e, p, whole, byteOrder);

    byte tail[2 * cBlock] = {};
    const uint32_t rest = length - whole * cBlock;
    if (rest > 0) std::memcpy(tail, p + whole * cBlock, rest);
    tail[rest] = 0x80;
    const uint32_t tailBlocks = rest + 1 + 8 <= cBlock ? 1 : 2;
    const uint64_t bits = uint64_t{length} * 8;
    Data(tail + tailBlocks * cBlock - 8, 8u) << BigEndian<8>(bits);
    Compress(abcd, e, tail, tailBlocks, byteOrder);

    // The same reversal writes A to D as big-endian words, in order.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(digest), _mm_shuffle_epi8(abcd, byteOrder));
    const uint32_t lastWord = static_cast<uint32_t>(_mm_extract_epi32(e, 3));
    Data(digest + 16, 4u) << BigEndian<4>(lastWord);
}


#endif

}  // namespace

bool SHA1Instructions::Present() {
#ifdef ZIV_SHA1_INSTRUCTIONS
    return ProcessorFeatures::HasSHA1Instructions();
#else
    return false;
#endif
}

void SHA1Instructions::Digest(ConstData bytes, byte (&digest)[cDigestLength]) {
#ifdef ZIV_SHA1_INSTRUCTIONS
    DigestWithInstructions(bytes.Start(), bytes.Length(), digest);
#else
    (void)bytes;
    (void)digest;
#endif
}
