// The action presence scan on arbitrary content files: the first byte picks
// the wanted id among small numbers (so that matches happen), the rest is
// the file. Fed whole and in pieces, with the gather manager's early stop,
// the answer must be the same.
#include <cstdint>
#include <cstdlib>

#include "evaluation/readers/AdviceMaker.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"
#include "evaluation/readers/ActionExistsReceiver.h"

namespace {

// 0 not found, 1 found, 2 the readers refused the file.
int Scan(ConstData file, uint64_t wanted, uint32_t piece) {
    ActionExistsReceiver receiver(wanted);
    AdviceMaker maker(receiver);
    try {
        maker.StartFile();
        const uint32_t step = piece == 0 ? file.Length() : piece;
        for (uint32_t at = 0; at < file.Length() && !receiver.found; at += step) {
            const uint32_t length = file.Length() - at < step ? file.Length() - at : step;
            maker.Receive(ConstData(file.Start() + at, length));
        }
        if (!receiver.found) maker.EndFile();
    } catch (const DebuggableException&) {
        // A refusal is an answer of its own; found before it still counts.
        if (!receiver.found) return 2;
    }
    return receiver.found ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const uint64_t wanted = data[0] % 16;
    const ConstData file(data + 1, static_cast<uint32_t>(size - 1));
    const int whole = Scan(file, wanted, 0);
    const int pieces = Scan(file, wanted, 1 + data[0] % 13);
    // Found is monotonic: a file refused late may still have shown the item
    // to the piecewise scan, which stops at once.
    if (whole == 1 && pieces != 1) abort();
    if (pieces == 1 && whole == 0) abort();
    if (whole == 0 && pieces != 0) abort();
    return 0;
}
