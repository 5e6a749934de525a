#include "foundation/streams/Base64Encoder.h"

#include <algorithm>

const char Base64Encoder::cAlphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

namespace {

// Whole groups of three bytes into four characters.
void EncodeGroups(const byte* from, byte* to, uint32_t groups) {
    const char* alphabet = Base64Encoder::cAlphabet;
    for (uint32_t g = 0; g < groups; ++g, from += 3, to += 4) {
        const uint32_t v = uint32_t(from[0]) << 16 | uint32_t(from[1]) << 8 | from[2];
        to[0] = static_cast<byte>(alphabet[v >> 18]);
        to[1] = static_cast<byte>(alphabet[(v >> 12) & 63]);
        to[2] = static_cast<byte>(alphabet[(v >> 6) & 63]);
        to[3] = static_cast<byte>(alphabet[v & 63]);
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
