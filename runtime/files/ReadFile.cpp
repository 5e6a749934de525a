#include "runtime/files/ReadFile.h"

#include "foundation/streams/LineMaker.h"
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
