#include "formats/mime/Base64Decoder.h"

namespace {

constexpr char cAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<byte, 256> MakeValues() {
    std::array<byte, 256> values{};
    for (byte& v : values) v = Base64Decoder::cSkip;
    for (uint32_t i = 0; i < 64; ++i) values[static_cast<byte>(cAlphabet[i])] = static_cast<byte>(i);
    return values;
}

}  // namespace

constinit const std::array<byte, 256> Base64Decoder::characterValues_ = MakeValues();

bool Base64Decoder::TableIsCorrect() {
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t expected = cSkip;
        if (b >= 'A' && b <= 'Z') expected = b - 'A';
        if (b >= 'a' && b <= 'z') expected = b - 'a' + 26;
        if (b >= '0' && b <= '9') expected = b - '0' + 52;
        if (b == '+') expected = 62;
        if (b == '/') expected = 63;
        if (characterValues_[b] != expected) return false;
    }
    return true;
}

void Base64Decoder::operator()(ConstBuffer& in, Buffer& out) {
    if (in.Exhausted()) return;
    if (out.Exhausted()) throw DataOverflow();
    const byte* p = in.Current();
    const byte* const end = in.End();
    byte* o = out.Current();
    byte* const oEnd = out.End();
    uint32_t bits = m_bits;
    uint32_t count = m_bitCount;
    while (p != end) {
        const byte v = characterValues_[*p];
        if (v == cSkip) {
            ++p;
            continue;
        }
        if (count >= 2 && o == oEnd) break;  // this byte would complete an output byte
        ++p;
        bits = (bits << 6) | v;
        count += 6;
        if (count >= 8) {
            count -= 8;
            *o++ = static_cast<byte>(bits >> count);
            bits &= (1u << count) - 1;
        }
    }
    m_bits = bits;
    m_bitCount = static_cast<uint8_t>(count);
    in.SetCurrent(p);
    out.SetCurrent(o);
}
