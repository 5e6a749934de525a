// The decoders on arbitrary bytes: base64, quoted-printable and undecoded
// bodies, RFC 2047 header text through the header transcoder into UTF-8, the
// Q form and hexadecimal text. The first byte picks the decoder and the cut
// of the pieces; every decoder must give the same result (or the same
// refusal) however its input is cut.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/streams/LineMaker.h"
#include "foundation/streams/StringReceiver.h"
#include "foundation/text/CopiedUString.h"
#include "foundation/text/HeaderTranscoder.h"
#include "foundation/text/UStringReceiver.h"
#include "formats/mime/HexDecoder.h"
#include "formats/mime/QDecodingDataMaker.h"
#include "formats/mime/TextHeaderDecoder.h"
#include "formats/mime/TransferDecodingDataMaker.h"

namespace {

// Sends the input as one Start, the pieces in order and one ReceiveEnd; an empty input gives no
// Receive at all. The step must not be zero, or the loop would never advance.
void Push(DataReceiver& receiver, ConstData input, uint32_t step) {
    receiver.Start();
    for (uint32_t at = 0; at < input.Length(); at += step) {
        // The last piece is what remains: 10 bytes at a step of 4 go as 4, 4 and 2.
        const uint32_t length = input.Length() - at < step ? input.Length() - at : step;
        receiver.Receive(ConstData(input.Start() + at, length));
    }
    receiver.ReceiveEnd();
}

// Returns the decoded bytes, or "!" and the error's text when the decoder throws. Output gathered
// before a throw is dropped, so two refusals are compared by their message alone.
std::string Decode(uint32_t which, ConstData input, uint32_t step) {
    std::string out;
    StringReceiver target(out);
    try {
        if (which < 3) {
            static const char* const encodings[] = {"base64", "quoted-printable", "7bit"};
            TransferDecodingDataMaker decoding;
            LineMaker lines(decoding(ConstData(encodings[which]), target));
            Push(lines, input, step);
        } else if (which == 3) {
            CopiedUString<UTF8> text;
            UStringReceiver<CopiedUString<UTF8>> output;
            HeaderTranscoder<UTF8> transcoder;
            TextHeaderDecoder decoder;
            // This chain ends in text, not in target, so the result is copied to out once the push
            // is over.
            Push(decoder(transcoder(IANANamedTextEncoding("iso-8859-1"), output(text, 1 << 20))), input, step);
            out = EncodingCast<std::string>(text.Ref());
        } else if (which == 4) {
            QDecodingDataMaker q(target);
            Push(q, input, step);
        } else {
            HexDecoder hex;
            std::string bytes;
            StringReceiver decoded(bytes);
            decoded.Start();
            // Receive takes the decoder as a second argument here, so Push doesn't fit. The one
            // hex object serves every piece, which lets a state carry over a cut.
            for (uint32_t at = 0; at < input.Length(); at += step) {
                const uint32_t length = input.Length() - at < step ? input.Length() - at : step;
                decoded.Receive(ConstData(input.Start() + at, length), hex);
            }
            out = bytes;
        }
    } catch (const DebuggableException& error) {
        return std::string("!") + error.what();
    }
    return out;
}

// Two digits for each byte, so that NULs and control bytes survive the %s output. The unsigned
// loop variable keeps c >> 4 within the digit table.
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    const uint32_t which = data[0] % 6;
    // Steps run from 1 to 11. A first byte of 100 gives decoder 4 (100 % 6) and step 6 (1 + 16 %
    // 11).
    const uint32_t step = 1 + (data[0] / 6) % 11;
    const ConstData input(data + 1, static_cast<uint32_t>(size - 1));
    // A step greater than the length delivers the input in a single piece, the reference for the
    // cut run.
    const std::string whole = Decode(which, input, input.Length() + 1);
    const std::string cut = Decode(which, input, step);
    if (cut != whole) {
        std::fprintf(stderr, "decoder %u, pieces of %u\nwhole: %s\ncut:   %s\n", which, step, Hex(whole).c_str(),
                     Hex(cut).c_str());
        std::abort();
    }
    return 0;
}
