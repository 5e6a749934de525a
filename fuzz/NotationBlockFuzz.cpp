// The import of a notation block from the site data file, in each record
// layout, followed by reading every imported record back. The site data
// file is stored state that another run (or a damaged disk) left behind, so
// its bytes are outside input. A refused block must leave the notation file
// as it was; a record read back fails only as MessageFileError, and packs
// to bytes that unpack to the same record (the action-state block
// included).
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "sites/MessageFileError.h"
#include "sites/Notation.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationFile.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int block = memfd_create("block", MFD_CLOEXEC);
    static const std::string blockPath = "/proc/self/fd/" + std::to_string(block);
    // A plain array, so that the clean-up at exit still finds it.
    static char directory[] = "/tmp/notationfuzzXXXXXX";
    static bool made = [] {
        if (!mkdtemp(directory)) abort();
        atexit([] { std::filesystem::remove_all(directory); });
        return true;
    }();
    (void)made;
    static MessageFile content(nullptr, FileLocation((std::string(directory) + "/fuzz.zkm").c_str()));
    static NotationFile file(content, FileLocation((std::string(directory) + "/fuzz.dat").c_str()));
    if (size == 0 || block < 0 || ftruncate(block, 0) != 0) return 0;
    const auto type = static_cast<Notation::NotationBufferType>(data[0] % 5);
    if (size > 1 && pwrite(block, data + 1, size - 1, 0) != static_cast<ssize_t>(size - 1)) return 0;

    FileReadingPath path(FileLocation(blockPath.c_str()));
    FileReader skipper(path, 0);
    try {
        NotationFile::SkipNotations(skipper, type);
    } catch (const DebuggableException&) {
    }

    const uint32_t countBefore = file.RecordCount();
    FileReader reader(path, 0);
    try {
        file.ReadNotations(reader, type);
    } catch (const DebuggableException&) {
        if (file.RecordCount() != countBefore) __builtin_trap();
        return 0;
    }
    for (uint32_t i = 0; i < file.RecordCount() && i < 64; ++i) {
        Notation notation;
        try {
            file.Read(notation, i);
        } catch (const MessageFileError&) {
            continue;
        }
        NotationBuffer packed;
        notation.Pack(packed);
        Notation back;
        try {
            back.Unpack(packed);
        } catch (const InvalidNotation&) {
            continue;  // an empty range: the index never keeps such a record
        }
        NotationBuffer again;
        back.Pack(again);
        if (again != packed || !(back.ActionState() == notation.ActionState())) __builtin_trap();
    }
    return 0;
}
