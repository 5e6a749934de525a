#include "evaluation/analyses/ResultsDiffer.h"

#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"

namespace {

constexpr uint32_t cChunk = 1024;

// Fills the buffer from the memory file as far as it holds bytes.
ConstData ReadChunk(MemoryFile& results, Buffer& buffer) {
    buffer.Rewind();
    while (!buffer.Exhausted() && results.Unfinished()) {
        const uint32_t before = buffer.UsedLength();
        results >> buffer;
        if (buffer.UsedLength() == before) break;
    }
    return buffer.Used();
}

}  // namespace

bool ResultsDiffer(MemoryFile& results, const FileLocation& finalResults) {
    FileReadingPath path;
    try {
        path.OpenExisting(finalResults);
    } catch (const FileIOError&) {
        // Missing or unreadable: nothing to compare with, as before the first report.
        return results.Length() != 0;
    }
    const uint64_t finalLength = path.Length();
    if (results.Length() == 0 && finalLength == 0) return false;
    if (finalLength != results.Length()) return true;
    byte ours[cChunk];
    byte theirs[cChunk];
    Buffer oursBuffer{Data(ours, cChunk)};
    results.Start();
    FileReader reader(path, 0);
    while (results.Unfinished()) {
        const ConstData chunk = ReadChunk(results, oursBuffer);
        if (chunk.IsEmpty()) break;
        Data other(theirs, chunk.Length());
        reader >> other;
        if (chunk != ConstData(theirs, chunk.Length())) return true;
    }
    return false;
}
