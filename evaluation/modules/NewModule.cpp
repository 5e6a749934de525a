#include "evaluation/modules/NewModule.h"

#include <cstdint>

#include "evaluation/modules/ModuleReceiver.h"
#include "formats/container/CompressedFileReadingLoop.h"
#include "foundation/containers/ScopeExit.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/files/FileReplacingDataSink.h"
#include "runtime/files/FileType.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/files/FileWritingPath.h"

namespace {

constexpr uint32_t cChunkSize = 32768;

// The message inside the source, its module body decoded into the temporary
// file. Returns where the library is staged (the module's name in the stage
// directory).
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

// The library inside the temporary file, put in the staged file's place.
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

// The temporary file removed, after success and failure alike.
void RemoveTemporary(const FileLocation& temporaryFile) {
    try {
        FileUtilities::ForceNonexistence(temporaryFile);
    } catch (...) {
        // Runs while a failure may be unwinding, so nothing may leave it; a
        // temporary file that stays is replaced by the next staging.
    }
}

}  // namespace

void CheckModuleName(ConstData name) {
    if (name.IsEmpty() || name == ConstData(".") || name == ConstData("..")) throw UnsafeModuleName();
    for (const byte* p = name.Start(); p != name.End(); ++p) {
        if (*p == '/' || *p == 0) throw UnsafeModuleName();
    }
}

bool NewModule(const FileLocation& source, const FileLocation& stageDirectory, const FileLocation& temporaryFile) {
    ScopeExit removeTemporary([&temporaryFile] { RemoveTemporary(temporaryFile); });
    try {
        const FileLocation staged = UnpackMessage(source, stageDirectory, temporaryFile);
        StageLibrary(temporaryFile, staged);
    } catch (const DebuggableException&) {
        // A bad download or a failing file: the caller reports a failed
        // staging; the sink has already removed a partly written staged file.
        return false;
    }
    return true;
}
