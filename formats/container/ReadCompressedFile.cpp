#include "formats/container/ReadCompressedFile.h"

#include <limits>

#include "foundation/streams/LineMaker.h"
#include "formats/container/CompressedFileReadingLoop.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileReadingPath.h"

namespace {

// Line positions are 32-bit.
constexpr uint64_t cMaxLineStream = std::numeric_limits<uint32_t>::max();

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

}  // namespace

void ReadCompressedFile(const FileLocation& location, DataReceiver& receiver, uint64_t byteLimit) {
    FileReadingPath path(location);
    PushCompressed(path, receiver, byteLimit, std::numeric_limits<uint64_t>::max());
}

void ReadCompressedFile(const FileLocation& location, LineReceiver& receiver, uint64_t byteLimit) {
    FileReadingPath path(location);
    LineMaker maker(receiver);
    PushCompressed(path, maker, byteLimit, cMaxLineStream);
}
