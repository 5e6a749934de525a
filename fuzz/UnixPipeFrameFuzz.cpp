// The notification program's pipe reader on arbitrary byte streams, read in
// pieces of any size: the reader loop must queue exactly the stream's
// frames, in order and within the length limit, and end the link at the
// first bad or cut frame.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "notifyui/pipe/UnixPipe.h"
#include "uilink/UIChannelCalls.h"
#include "uilink/UIFrame.h"

namespace {

const uint8_t* s_data = nullptr;
size_t s_size = 0;
size_t s_offset = 0;
size_t s_piece = 0;

ssize_t StreamRead(int, void* buffer, size_t count) {
    size_t take = count < s_piece ? count : s_piece;
    if (take > s_size - s_offset) take = s_size - s_offset;
    std::memcpy(buffer, s_data + s_offset, take);
    s_offset += take;
    return static_cast<ssize_t>(take);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    UIChannelCallsOverride calls;
    calls.Calls().Read = &StreamRead;
    s_data = data + 1;
    s_size = size - 1;
    s_offset = 0;
    s_piece = 1 + data[0] % 16;
    UIMessageQueue readQueue;
    UIMessageQueue writeQueue;
    {
        // Descriptor 0 stands for none: the pipe closes and redirects nothing.
        UnixPipe pipe(readQueue, writeQueue);
        pipe.ServiceReadLoop();
        if (!pipe.Killed()) std::abort();
    }
    std::deque<UIMessage> frames;
    readQueue.ReadMessages(frames);
    size_t at = 0;
    for (const UIMessage& frame : frames) {
        if (at + 4 > s_size) std::abort();
        const uint32_t length = static_cast<uint32_t>(s_data[at]) << 24 | static_cast<uint32_t>(s_data[at + 1]) << 16 |
                                static_cast<uint32_t>(s_data[at + 2]) << 8 | static_cast<uint32_t>(s_data[at + 3]);
        if (length != frame.length || length > cMaxUIFrameLength) std::abort();
        if (frame.text.IsNull() != (length == 0)) std::abort();
        if (length != 0 && std::memcmp(frame.text.Begin(), s_data + at + 4, length) != 0) std::abort();
        at += 4 + length;
    }
    // What follows the last frame taken is no whole frame.
    if (at + 4 <= s_size) {
        const uint32_t length = static_cast<uint32_t>(s_data[at]) << 24 | static_cast<uint32_t>(s_data[at + 1]) << 16 |
                                static_cast<uint32_t>(s_data[at + 2]) << 8 | static_cast<uint32_t>(s_data[at + 3]);
        if (length <= cMaxUIFrameLength && at + 4 + length <= s_size) std::abort();
    }
    return 0;
}
