// Pushes a file, or a byte range of it, into a receiver: Start, the bytes in
// chunks of at most 2048 (a fixed area on the caller's stack), ReceiveEnd.
// The file is closed afterwards, also when an exception passes. Offsets are
// 64-bit. A begin at or past the end gives Start and ReceiveEnd only; an end
// past the file's end delivers what there is and then throws
// FileReadingLoopEndOfFileError (ReceiveEnd is not called). Errors of opening,
// reading and of the receiver pass through. Compressed container files are
// read by formats/container/ReadCompressedFile.h, files as MIME messages by
// formats/mime/ReadMessageFile.h.
#pragma once

#include <cstdint>

#include "foundation/streams/DataReceiver.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/streams/LineReceiver.h"

// The bytes from begin to the file's end as it is at that moment.
void ReadFile(const FileLocation& location, DataReceiver& receiver, uint64_t begin);
// The bytes of [begin, end).
void ReadFile(const FileLocation& location, DataReceiver& receiver, uint64_t begin, uint64_t end);
// The same through a LineMaker, so the line receiver sees positions counted
// from begin, starting at 0. Line positions are 32-bit: a range of 4 GiB or
// more throws FileTooLargeError before anything is delivered.
void ReadFile(const FileLocation& location, LineReceiver& receiver, uint64_t begin);
void ReadFile(const FileLocation& location, LineReceiver& receiver, uint64_t begin, uint64_t end);
