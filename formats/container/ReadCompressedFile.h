// Pushes the plain bytes of a compressed container file ("##SC001") into a
// receiver, as runtime/files/ReadFile.h does for plain files: Start, the
// bytes in chunks of at most 2048 (a fixed area on the caller's stack),
// ReceiveEnd. The file is closed afterwards, also when an exception passes
// (ReceiveEnd is then not called). Any thread, one call per receiver.
#pragma once

#include <cstdint>

#include "foundation/streams/DataReceiver.h"
#include "foundation/streams/LineReceiver.h"
#include "foundation/strings/FileLocation.h"

// byteLimit is the most plain bytes the container may hold
// (CompressedFileReader::cNoByteLimit for the agent's own files only): past
// it UntrustedByteLimitExceeded is thrown before the excess is delivered. A
// file that is no container throws FileStartingBytesNotRecognized before any
// byte is delivered; ZlibError for corrupt data; file and receiver errors pass.
void ReadCompressedFile(const FileLocation& location, DataReceiver& receiver, uint64_t byteLimit);
// The same through a LineMaker; line positions are 32-bit, so more than
// 4 GiB of plain bytes throw FileTooLargeError.
void ReadCompressedFile(const FileLocation& location, LineReceiver& receiver, uint64_t byteLimit);
