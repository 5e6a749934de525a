// The response header scan on arbitrary bytes, fed in pieces whose sizes
// come from the input itself: the scan must never read past its input, must
// agree with itself however the bytes are split, and must stop at its cap.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "transport/http/messages/HeaderHandler.h"
#include "transport/http/messages/ResponseHeaderScanner.h"

namespace {

struct Outcome {
    size_t consumed = 0;
    bool ended = false;
    bool failed = false;
    int status = 0;
    uint64_t length = 0;
    std::string block;
};

Outcome Scan(const uint8_t* data, size_t size, size_t piece) {
    ResponseHeaderScanner scanner;
    Outcome outcome;
    while (outcome.consumed < size && !scanner.Ended() && !scanner.Failed()) {
        size_t count = std::min(piece, size - outcome.consumed);
        outcome.consumed += scanner.Scan(reinterpret_cast<const char*>(data) + outcome.consumed, count);
    }
    outcome.ended = scanner.Ended();
    outcome.failed = scanner.Failed();
    outcome.status = scanner.Status();
    outcome.length = scanner.ContentLength();
    outcome.block = scanner.Block();
    if (scanner.Block().size() > ResponseHeaderScanner::cMaxBlockLength) std::abort();
    if (scanner.Ended()) {
        // The header hooks read the finished block.
        HeaderHandler handler("fuzz");
        handler.ProcessResponseHeader(scanner.Block().c_str());
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t piece = 1 + data[0] % 17;
    Outcome whole = Scan(data + 1, size - 1, size);
    Outcome pieces = Scan(data + 1, size - 1, piece);
    if (whole.consumed != pieces.consumed || whole.ended != pieces.ended || whole.failed != pieces.failed ||
        whole.status != pieces.status || whole.length != pieces.length || whole.block != pieces.block) {
        std::abort();
    }
    return 0;
}
