#include "formats/url/URLEncodedData.h"

#include <vector>

#include "foundation/streams/URLDecoder.h"
#include "foundation/bytes/Ascii.h"

void URLEncodedData::DecodeInto(Buffer& out) const {
    URLDecoder decoder;
    ConstBuffer in(m_text);
    decoder(in, out);
    if (!out.Exhausted()) decoder.Flush(out);
}

namespace {

// The byte that the text at p stands for, and the position after it.
byte DecodedByteAt(const byte*& p, const byte* end) {
    if (*p == '%' && end - p >= 3 && Ascii::HexDigits().Contains(p[1]) && Ascii::HexDigits().Contains(p[2])) {
        const byte value = static_cast<byte>(Ascii::HexDigitValue(p[1]) * 16 + Ascii::HexDigitValue(p[2]));
        p += 3;
        return value;
    }
    return *p++;
}

}  // namespace

bool operator==(const URLEncodedData& a, const URLEncodedData& b) {
    const byte* p = a.Begin();
    const byte* q = b.Begin();
    while (p != a.End() && q != b.End())
        if (DecodedByteAt(p, a.End()) != DecodedByteAt(q, b.End())) return false;
    return p == a.End() && q == b.End();
}

Stringy URLToStringy(ConstData text) {
    if (text.IsEmpty()) return Stringy();
    // Decoding never lengthens the text.
    std::vector<byte> area(text.Length());
    Buffer out(Data(area.data(), text.Length()));
    URLDecoder decoder;
    ConstBuffer in(text);
    decoder(in, out);
    return Stringy(out.Used());
}
