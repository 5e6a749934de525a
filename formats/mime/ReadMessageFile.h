// Reads a file, a byte range of it, or the plain bytes of a compressed
// container file as one MIME message: the bytes through a LineMaker and a
// MessageMaker into a message receiver, field and body positions counted
// from begin. The plain-byte and line overloads of the same names are in
// runtime/files/ReadFile.h and formats/container/ReadCompressedFile.h, which
// this header brings along. Any thread, one call per receiver.
#pragma once

#include <cstdint>

#include "foundation/strings/FileLocation.h"
#include "formats/container/ReadCompressedFile.h"
#include "formats/mime/MessageReceiver.h"
#include "runtime/files/ReadFile.h"

// As ReadFile of a LineReceiver: the bytes from begin to the file's end, or
// of [begin, end); the same errors.
void ReadFile(const FileLocation& location, MessageReceiver& receiver, uint64_t begin);
void ReadFile(const FileLocation& location, MessageReceiver& receiver, uint64_t begin, uint64_t end);
// As ReadCompressedFile of a LineReceiver (site file lists are read so).
void ReadCompressedFile(const FileLocation& location, MessageReceiver& receiver, uint64_t byteLimit);
