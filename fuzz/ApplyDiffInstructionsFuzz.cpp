// Difference instructions on arbitrary bytes against a fixed current file:
// the instructions of one entry must never take a byte past the entry's
// size (the bytes behind it belong to the next record), and what is written
// goes to the output and the digest alike.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/errors/DebuggableException.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/files/FileType.h"
#include "runtime/files/FileWritingPath.h"
#include "runtime/files/FileWriter.h"
#include "sites/gathering/ApplyDiffInstructions.h"
#include "fuzz/SpanReader.h"

namespace {

class CountingWriter : public DataWriter {
public:
    DataWriter& operator<<(ConstData bytes) override {
        written += bytes.Length();
        return *this;
    }
    uint64_t written = 0;
};

class CountingReceiver : public DataReceiver {
public:
    using DataReceiver::Receive;
    void Receive(ConstData bytes) override { received += bytes.Length(); }
    uint64_t received = 0;
};

// The current file, written once and unlinked while open: the descriptor
// serves every input and nothing is left behind however the run ends.
const FileReadingPath& CurrentFile() {
    static const FileReadingPath* path = [] {
        std::string name = "/tmp/ApplyDiffInstructionsFuzz." + std::to_string(getpid());
        {
            FileWritingPath out(FileLocation(name.c_str()), FileWritingPath::OpenNewFileOrAsNewFile{},
                                AdviceFileTypes::Miscellany());
            std::string bytes;
            for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(i * 31);
            FileWriter(out, 0) << ConstData(bytes);
        }
        auto* opened = new FileReadingPath(FileLocation(name.c_str()));
        unlink(name.c_str());
        return opened;
    }();
    return *path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first two bytes give the entry's size; the rest is the stream, so
    // an entry may end before the stream does (the next record's bytes).
    uint32_t entrySize = static_cast<uint32_t>(data[0] | data[1] << 8) % (size - 1);
    SpanReader stream(ConstData(data + 2, static_cast<uint32_t>(size - 2)), 5);
    FileReader current(CurrentFile(), 0);
    CountingWriter output;
    CountingReceiver digest;
    try {
        ApplyDiffInstructions(entrySize, stream, current, output, digest);
        if (stream.At() != entrySize) std::abort();
    } catch (const DebuggableException&) {
        // FormatError, the stream's or the file's end: the entry is refused.
    }
    if (stream.At() > entrySize) std::abort();
    if (output.written != digest.received) std::abort();
    return 0;
}
