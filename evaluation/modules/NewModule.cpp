#include "evaluation/modules/NewModule.h"

#include <cstdint>

#include "evaluation/modules/ModuleReceiver.h"
#include "formats/container/CompressedFileReadingLoop.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/files/FileReplacingDataSink.h"
#include "runtime/files/FileType.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/files/FileWritingPath.h"

namespace {

constexpr uint32_t cChunkSize = 32768;

// Step 1 and 2: the message inside the source, its module body decoded into
// the temporary file. Returns the module name.
FileLocation UnpackMessage(const FileLocation& source, const FileLocation& stageDirectory,
                           const FileLocation& temporaryFile) {
    FileReadingPath input(source);
    byte chunk[cChunkSize];
    CompressedFileReadingLoop loop(Data(chunk, cChunkSize), input, cMaxModuleBytes);
    FileUtilities::ForceNonexistence(temporaryFile);
    FileWritingPath output(temporaryFile, FileWritingPath::OpenNewFile(), AdviceFileTypes::Miscellany());
    ModuleReceiver receiver(output);
    receiver.ReceiveAll(loop);
    if (receiver.ModuleNameMayBeCut()) throw UnsafeModuleName();
    CheckModuleName(receiver.ModuleName());
    output.Close();
    input.Close();
    return FileLocation(stageDirectory, receiver.ModuleName());
}

// Step 4: the library inside the temporary file, put in the staged file's place.
void StageLibrary(const FileLocation& temporaryFile, const FileLocation& staged) {
    FileReadingPath input(temporaryFile);
    byte chunk[cChunkSize];
    FileReplacingDataSink sink;
    sink(staged, staged, AdviceFileTypes::Miscellany());
    CompressedFileReadingLoop loop(Data(chunk, cChunkSize), input, cMaxModuleBytes);
    sink.Start();
    for (; loop.Unfinished(); ++loop) sink.Receive(loop.Chunk());
    sink.ReceiveEnd();
}

}  // namespace

void CheckModuleName(ConstData name) {
    if (name.IsEmpty() || name == ConstData(".") || name == ConstData("..")) throw UnsafeModuleName();
    for (const byte* p = name.Start(); p != name.End(); ++p) {
        if (*p == '/' || *p == 0) throw UnsafeModuleName();
    }
}

bool NewModule(const FileLocation& source, const FileLocation& stageDirectory, const FileLocation& temporaryFile) {
    try {
        const FileLocation staged = UnpackMessage(source, stageDirectory, temporaryFile);
        StageLibrary(temporaryFile, staged);
    } catch (...) {
        // Whatever went wrong is reported by the caller as a failed staging;
        // the sink has already removed a partly written staged file.
        try {
            FileUtilities::ForceNonexistence(temporaryFile);
        } catch (...) {
            // Nothing more can be done about a temporary file that stays.
        }
        return false;
    }
    try {
        FileUtilities::ForceNonexistence(temporaryFile);
    } catch (...) {
        // The module is staged; a temporary file left over is harmless.
    }
    return true;
}
