#include "foundation/streams/HexEncoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/bytes/Ascii.h"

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
    const byte* from = in.Current();
    byte* to = out.Current();
    for (uint32_t i = 0; i < n; ++i) std::memcpy(to + 2 * i, &cDigitPairs[2 * from[i]], 2);
    in.Advance(n);
    out.Advance(2 * n);
    if (in.Exhausted() || out.UnusedLength() != 1) return;
    const byte b = in.ReadByte();
    out << static_cast<byte>(Digit1(b));
    m_pendingDigit = static_cast<byte>(Digit0(b));
}
