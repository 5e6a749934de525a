// Closing inherited descriptors in a child process before it runs another
// program. The agent is threaded, so between fork and exec the child may
// call only async-signal-safe functions: another thread may have held the
// allocator's or the C library's locks at the fork, and they stay held in
// the child for ever. Everything here is made of plain system calls over
// stack buffers: no allocation, no stdio, no directory streams, no locks.
#pragma once

// Closes every open descriptor from first up (first below 0 counts as 0).
// Uses close_range; where the kernel lacks it, closes from first up to the
// highest descriptor listed in "/proc/self/fd". Async-signal-safe.
void CloseFileDescriptors(long first);
// As CloseFileDescriptors, but kept stays open (a child's report pipe to its
// parent, which close-on-exec closes later). Async-signal-safe.
void CloseFileDescriptorsExcept(long first, int kept);

namespace UnixPlatform {

// The listing way of CloseFileDescriptors alone: reads "/proc/self/fd" with
// getdents64 into a stack buffer, then closes from first up to the highest
// number listed (numbers that are not open are skipped). Closes nothing when
// the directory cannot be opened. Async-signal-safe.
void CloseListedFileDescriptors(int first);

}  // namespace UnixPlatform
