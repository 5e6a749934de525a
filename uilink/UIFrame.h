// The pipe frame of the agent and its notification program, the same in
// both directions: a 4-byte big-endian length N, then N bytes of one UTF-8
// XML document; nothing else, frames back to back. A reader refuses N above
// cMaxUIFrameLength (that value itself is read); N = 0 is a frame a reader
// takes, which no writer of ours sends.
//
// Both functions go through UIChannelCalls (the fuzz target and the tests
// feed them their own read and write) and throw IOChannelError with the
// status the channel is killed with. A call interrupted by a signal (EINTR)
// is made again, and a short write is finished, so that a signal on a pipe
// thread never ends a channel. Called on a channel's own threads.
#pragma once

#include <cstdint>

#include "uilink/UIMessage.h"

inline constexpr uint32_t cMaxUIFrameLength = 0x200000;

// Reads one frame from fd into message: the channel id, the length and the
// bytes as the text (not validated; null for N = 0). End of file or a read
// error in the length: {30, errno (0 at end of file)}; N too large: {31, 0},
// before any byte of the body is read; in the body: {32, errno}.
void ReadUIFrame(int fd, uint32_t channelId, UIMessage& message);

// Takes the text out of message and writes it as one frame: nothing for a
// null or empty text. A failing write of the length: {34, errno}; of the
// body: {35, errno}. The text is freed in every case.
void WriteUIFrame(int fd, UIMessage& message);
