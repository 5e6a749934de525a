#include "runtime/files/ReadFile.h"

#include <limits>

#include "foundation/streams/LineMaker.h"
#include "formats/container/CompressedFileReadingLoop.h"
#include "formats/mime/MessageMaker.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileReadingLoop.h"
#include "runtime/files/FileReadingPath.h"

namespace {

void PushRange(const FileReadingPath& path, DataReceiver& receiver, uint64_t begin, uint64_t end) {
    constexpr uint32_t cChunkSize = 2048;
    byte chunk[cChunkSize];
    receiver.Start();
    for (FileReadingLoop loop(Data(chunk, cChunkSize), path, begin, end); loop.Unfinished(); ++loop) {
        receiver.Receive(loop.Chunk());
    }
    receiver.ReceiveEnd();
}

void PushLines(const FileReadingPath& path, LineReceiver& receiver, uint64_t begin, uint64_t end) {
    if (end > begin) StoredLength32(end - begin);
    LineMaker maker(receiver);
    PushRange(path, maker, begin, end);
}

void PushCompressed(const FileReadingPath& path, DataReceiver& receiver, uint64_t byteLimit, uint64_t maxBytes) {
    constexpr uint32_t cChunkSize = 2048;
    byte chunk[cChunkSize];
    uint64_t delivered = 0;
    // The header is read first: a file that is no container reports nothing.
    CompressedFileReadingLoop loop(Data(chunk, cChunkSize), path, byteLimit);
    receiver.Start();
    for (; loop.Unfinished(); ++loop) {
        delivered += loop.Chunk().Length();
        if (delivered > maxBytes) throw FileTooLargeError();
        if (!loop.Chunk().IsEmpty()) receiver.Receive(loop.Chunk());
    }
    receiver.ReceiveEnd();
}

// Line positions are 32-bit.
constexpr uint64_t cMaxLineStream = std::numeric_limits<uint32_t>::max();

}  // namespace

void ReadFile(const FileLocation& location, DataReceiver& receiver, uint64_t begin) {
    FileReadingPath path(location);
    PushRange(path, receiver, begin, path.Length());
}

void ReadFile(const FileLocation& location, DataReceiver& receiver, uint64_t begin, uint64_t end) {
    FileReadingPath path(location);
    PushRange(path, receiver, begin, end);
}

void ReadFile(const FileLocation& location, LineReceiver& receiver, uint64_t begin) {
    FileReadingPath path(location);
    PushLines(path, receiver, begin, path.Length());
}

void ReadFile(const FileLocation& location, LineReceiver& receiver, uint64_t begin, uint64_t end) {
    FileReadingPath path(location);
    PushLines(path, receiver, begin, end);
}

void ReadFile(const FileLocation& location, MessageReceiver& receiver, uint64_t begin) {
    MessageMaker maker(receiver);
    ReadFile(location, static_cast<LineReceiver&>(maker), begin);
}

void ReadFile(const FileLocation& location, MessageReceiver& receiver, uint64_t begin, uint64_t end) {
    MessageMaker maker(receiver);
    ReadFile(location, static_cast<LineReceiver&>(maker), begin, end);
}

void ReadCompressedFile(const FileLocation& location, DataReceiver& receiver, uint64_t byteLimit) {
    FileReadingPath path(location);
    PushCompressed(path, receiver, byteLimit, std::numeric_limits<uint64_t>::max());
}

void ReadCompressedFile(const FileLocation& location, LineReceiver& receiver, uint64_t byteLimit) {
    FileReadingPath path(location);
    LineMaker maker(receiver);
    PushCompressed(path, maker, byteLimit, cMaxLineStream);
}

void ReadCompressedFile(const FileLocation& location, MessageReceiver& receiver, uint64_t byteLimit) {
    MessageMaker maker(receiver);
    ReadCompressedFile(location, static_cast<LineReceiver&>(maker), byteLimit);
}
