// BodyByteLimit: the one test of whether a chunk of a response body still
// fits the bytes its transfer may take. Every receiver that writes a body
// whose size is known (the request-style client's output file, the action
// downloads' restartable handler) asks it before it stores a chunk, so a
// peer that sends more than was listed is stopped at the first chunk past
// the bound instead of filling the disk. Plain functions; any thread.
#pragma once

#include <cstdint>

namespace BodyByteLimit {

// No bound: the size of the body is not known in advance.
constexpr uint64_t cNone = UINT64_MAX;

// True when count more bytes after taken stay within limit. A taken count
// already past the limit admits nothing, not even an empty chunk.
constexpr bool Admits(uint64_t limit, uint64_t taken, uint64_t count) {
    return taken <= limit && count <= limit - taken;
}

}  // namespace BodyByteLimit
