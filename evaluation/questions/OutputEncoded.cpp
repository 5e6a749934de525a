/*
 * Cuts the input into plain runs, forwarded as slices of it, and single escaped bytes, each sent
 * as a three-byte piece; empty input sends nothing.
 */
#include "evaluation/questions/OutputEncoded.h"

namespace {

bool PassesPlain(byte b) { return b >= 0x20 && b <= 0x7E && b != '%'; }

}  // namespace

void OutputEncoded(ConstData bytes, LineReceiver& out) {
    static constexpr char cHexDigits[] = "0123456789abcdef";
    uint32_t i = 0;
    while (i < bytes.Length()) {
        uint32_t run = i;
        while (run < bytes.Length() && PassesPlain(bytes[run])) ++run;
        if (run > i) {
            out.Receive(bytes.Sub(i, run));
            i = run;
            continue;
        }
        // Byte 0xC3 splits into 12 and 3, giving "%c3".
        const char escaped[3] = {'%', cHexDigits[bytes[i] >> 4], cHexDigits[bytes[i] & 0x0F]};
        out.Receive(ConstData(escaped, 3));
        ++i;
    }
}
