#include "foundation/streams/Base64Encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "foundation/bytes/ProcessorFeatures.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

const char Base64Encoder::cAlphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

namespace {

// The two characters of every 12 bits, so a group of three bytes is two
// lookups and two 2-byte stores.
constexpr std::array<char, 8192> MakeCharacterPairs() {
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::array<char, 8192> pairs{};
    for (int v = 0; v < 4096; ++v) {
        pairs[2 * v] = alphabet[v >> 6];
        pairs[2 * v + 1] = alphabet[v & 63];
    }
    return pairs;
}
constexpr std::array<char, 8192> cCharacterPairs = MakeCharacterPairs();

void PutPair(byte* to, uint64_t twelveBits) { std::memcpy(to, &cCharacterPairs[2 * twelveBits], 2); }

// The six bytes at p as one number, the first byte highest, read by one
// 8-byte load: the two bytes after them must be readable too.
uint64_t LoadSixBytes(const byte* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v >> 16;
}

// Whole groups of three bytes into four characters. Two groups go per step,
// their six bytes read as one number, so the four lookups do not wait on
// each other's loads; while a third group follows, the load may read past
// the two.
void EncodeGroupsThroughPairs(const byte* from, byte* to, uint32_t groups) {
    for (; groups >= 3; groups -= 2, from += 6, to += 8) {
        const uint64_t v = LoadSixBytes(from);
        PutPair(to, v >> 36);
        PutPair(to + 2, (v >> 24) & 0xFFF);
        PutPair(to + 4, (v >> 12) & 0xFFF);
        PutPair(to + 6, v & 0xFFF);
    }
    for (; groups > 0; --groups, from += 3, to += 4) {
        const uint32_t v = uint32_t(from[0]) << 16 | uint32_t(from[1]) << 8 | from[2];
        PutPair(to, v >> 12);
        PutPair(to + 2, v & 0xFFF);
    }
}

#if defined(__x86_64__)

// Eight groups (24 bytes into 32 characters) per step where the processor
// has AVX2. Each 128-bit half takes 12 bytes, loaded as 16, so a step reads
// four bytes past its groups: the loop stops while two more groups follow.
// In every 32-bit element the group's bytes b0 b1 b2 are placed as b1 b0 b2
// b1, so that two multiplications move each 6-bit value into a byte of its
// own; the values then become characters by adding the offset of their
// range of the alphabet, which a byte shuffle picks.
__attribute__((target("avx2"))) void EncodeGroupsWide(const byte*& fromRef, byte*& toRef, uint32_t& groupsRef) {
    // Local copies: the stores could otherwise alias the referenced ones.
    const byte* from = fromRef;
    byte* to = toRef;
    uint32_t groups = groupsRef;
    const __m256i spread = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10, 1, 0, 2, 1, 4, 3, 5, 4,
                                            7, 6, 8, 7, 10, 9, 11, 10);
    const __m256i offsets = _mm256_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                             '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0,
                                             'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                             '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
    for (; groups >= 10; groups -= 8, from += 24, to += 32) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 12));
        const __m256i in = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1), spread);
        // Values 0 and 2 of each group by a high product, 1 and 3 by a low one.
        const __m256i even = _mm256_mulhi_epu16(_mm256_and_si256(in, _mm256_set1_epi32(0x0FC0FC00)),
                                                _mm256_set1_epi32(0x04000040));
        const __m256i odd = _mm256_mullo_epi16(_mm256_and_si256(in, _mm256_set1_epi32(0x003F03F0)),
                                               _mm256_set1_epi32(0x01000010));
        const __m256i values = _mm256_or_si256(even, odd);
        // 0-25 -> 13 ('A'), 26-51 -> 0 ('a' - 26), 52-61 -> 1-10 ('0' - 52),
        // 62 -> 11, 63 -> 12.
        __m256i range = _mm256_subs_epu8(values, _mm256_set1_epi8(51));
        range = _mm256_or_si256(range, _mm256_and_si256(_mm256_cmpgt_epi8(_mm256_set1_epi8(26), values),
                                                        _mm256_set1_epi8(13)));
        const __m256i text = _mm256_add_epi8(_mm256_shuffle_epi8(offsets, range), values);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), text);
    }
    fromRef = from;
    toRef = to;
    groupsRef = groups;
}

void EncodeWholeGroups(const byte* from, byte* to, uint32_t groups) {
    if (ProcessorFeatures::HasAvx2()) EncodeGroupsWide(from, to, groups);
    EncodeGroupsThroughPairs(from, to, groups);
}

#else

void EncodeWholeGroups(const byte* from, byte* to, uint32_t groups) { EncodeGroupsThroughPairs(from, to, groups); }

#endif

}  // namespace

bool Base64Encoder::HasWideVectors() { return ProcessorFeatures::HasAvx2(); }

void Base64Encoder::EncodeGroups(ConstData bytes, byte* text) {
    EncodeWholeGroups(bytes.Start(), text, bytes.Length() / 3);
}

void Base64Encoder::EncodeGroupsByTable(ConstData bytes, byte* text) {
    EncodeGroupsThroughPairs(bytes.Start(), text, bytes.Length() / 3);
}

void Base64Encoder::operator()(ConstBuffer& in, Buffer& out) {
    for (;;) {
        // On a group boundary whole groups go at once; the step-by-step loop
        // below would reach the same state after them.
        if (m_bitCount == 0) {
            const uint32_t groups = std::min(in.UnreadLength() / 3, out.UnusedLength() / 4);
            EncodeWholeGroups(in.Current(), out.Current(), groups);
            in.Advance(3 * groups);
            out.Advance(4 * groups);
        }
        while (m_bitCount < 6) {
            if (in.Exhausted() || out.Exhausted()) return;
            m_bits = (m_bits << 8) | in.ReadByte();
            m_bitCount += 8;
        }
        if (out.Exhausted()) return;
        m_bitCount -= 6;
        out << static_cast<byte>(cAlphabet[(m_bits >> m_bitCount) & 63]);
    }
}

void Base64Encoder::Flush(Buffer& out) {
    if (m_bitCount >= 6) {
        m_bitCount -= 6;
        out << static_cast<byte>(cAlphabet[(m_bits >> m_bitCount) & 63]);
    }
    if (m_bitCount > 0) {
        out << static_cast<byte>(cAlphabet[(m_bits << (6 - m_bitCount)) & 63]);
        out << static_cast<byte>('=');
        if (m_bitCount == 2) out << static_cast<byte>('=');
    }
    Reset();
}
