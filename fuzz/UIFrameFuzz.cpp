// The pipe-frame reader on arbitrary byte streams, fed through the channel's
// injectable read in pieces of any size and with interrupted reads: every
// frame it takes must be the stream's own bytes within the length limit, a
// stream must end in the one failure its bytes call for, and the pieces and
// interruptions must not change what is read.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "uilink/IOChannelError.h"
#include "uilink/UIChannelCalls.h"
#include "uilink/UIFrame.h"

namespace {

const uint8_t* s_data = nullptr;
size_t s_size = 0;
size_t s_offset = 0;
size_t s_piece = 0;
uint32_t s_interruptEvery = 0;
uint32_t s_calls = 0;

ssize_t StreamRead(int, void* buffer, size_t count) {
    // Never two interruptions in a row: a read is made again after one.
    if (s_interruptEvery != 0 && ++s_calls % (s_interruptEvery + 1) == 0) {
        errno = EINTR;
        return -1;
    }
    size_t take = count < s_piece ? count : s_piece;
    if (take > s_size - s_offset) take = s_size - s_offset;
    std::memcpy(buffer, s_data + s_offset, take);
    s_offset += take;
    return static_cast<ssize_t>(take);
}

// Every frame read ("length:bytes;" each) and the failure that ended it.
std::string ReadAll(const uint8_t* data, size_t size, size_t piece, uint32_t interruptEvery) {
    s_data = data;
    s_size = size;
    s_offset = 0;
    s_piece = piece;
    s_interruptEvery = interruptEvery;
    s_calls = 0;
    std::string frames;
    for (;;) {
        const size_t start = s_offset;
        UIMessage message;
        try {
            ReadUIFrame(3, 5, message);
        } catch (const IOChannelError& error) {
            const uint32_t code = error.Status().code;
            // A refused length ends the reading at the length field.
            if (code == 31 && s_offset != start + 4) std::abort();
            if (code != 30 && code != 31 && code != 32) std::abort();
            return frames + "!" + std::to_string(code);
        }
        if (message.channelId != 5 || message.length > cMaxUIFrameLength) std::abort();
        if (message.text.IsNull() != (message.length == 0)) std::abort();
        if (s_offset != start + 4 + message.length) std::abort();
        if (message.length != 0 && std::memcmp(message.text.Begin(), data + start + 4, message.length) != 0) {
            std::abort();
        }
        frames += std::to_string(message.length) + ";";
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    const size_t piece = 1 + data[0] % 16;
    const uint32_t interruptEvery = data[0] / 16;
    UIChannelCallsOverride calls;
    calls.Calls().Read = &StreamRead;
    if (ReadAll(data + 1, size - 1, piece, interruptEvery) != ReadAll(data + 1, size - 1, size, 0)) std::abort();
    return 0;
}
