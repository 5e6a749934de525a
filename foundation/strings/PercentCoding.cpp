#include "foundation/strings/PercentCoding.h"

#include <new>

#include "foundation/streams/URLDecoder.h"
#include "foundation/streams/URLEncoder.h"

std::string PercentEncode(const ConstData& data, const ByteSet& keep) {
    const uint64_t length = URLEncoder::EncodedLength(data, keep);
    // A std::string cannot be longer than a 32-bit span can describe here.
    if (length > UINT32_MAX) throw std::bad_alloc();
    std::string text(static_cast<size_t>(length), '\0');
    if (text.empty()) return text;
    ConstBuffer in(data);
    Buffer out(Data(text.data(), static_cast<uint32_t>(length)));
    URLEncoder encoder(keep);
    encoder(in, out);
    encoder.Flush(out);
    text.resize(out.UsedLength());
    return text;
}

std::string PercentDecode(const ConstData& data) {
    // Decoding never lengthens a text: an escape shrinks, a literal (even a
    // flushed one) keeps its bytes.
    std::string text(data.Length(), '\0');
    if (text.empty()) return text;
    ConstBuffer in(data);
    Buffer out(Data(text.data(), data.Length()));
    URLDecoder decoder;
    decoder(in, out);
    // An escape cut off by the end of the data is kept as literal text.
    decoder.Flush(out);
    text.resize(out.UsedLength());
    return text;
}
