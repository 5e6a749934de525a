#include "foundation/streams/Base64Encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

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
void EncodeGroups(const byte* from, byte* to, uint32_t groups) {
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

}  // namespace

void Base64Encoder::operator()(ConstBuffer& in, Buffer& out) {
    for (;;) {
        // On a group boundary whole groups go at once; the step-by-step loop
        // below would reach the same state after them.
        if (m_bitCount == 0) {
            const uint32_t groups = std::min(in.UnreadLength() / 3, out.UnusedLength() / 4);
            EncodeGroups(in.Current(), out.Current(), groups);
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
