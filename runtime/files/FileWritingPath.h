// An open file for reading and writing: a FileReadingPath whose openers make,
// keep or empty the file. New files get mode 0666 less the file-creation mask;
// every descriptor is close-on-exec. Owned and used like FileReadingPath: one
// thread at a time; writers (FileWriter) work on a path they do not own.
#pragma once

#include "runtime/files/FileReadingPath.h"
#include "runtime/files/FileType.h"

class FileWritingPath : public FileReadingPath {
public:
    // Constructor tags naming the opener.
    struct OpenExistingFile {};
    struct OpenNewFile {};
    struct OpenExistingFileOrNewFile {};
    struct OpenNewFileOrAsNewFile {};

    FileWritingPath() = default;
    // Each calls its opener and throws what the opener throws.
    FileWritingPath(const FileLocation& location, OpenExistingFile);
    FileWritingPath(const FileLocation& location, OpenNewFile, FileType type);
    FileWritingPath(const FileLocation& location, OpenExistingFileOrNewFile, FileType type);
    FileWritingPath(const FileLocation& location, OpenNewFileOrAsNewFile, FileType type);

    // Every opener closes a descriptor that is still open first; failures map
    // their error number through ThrowError. The FileType names the kind of
    // file being made; it does not change how the file is opened.
    // An existing file, opened unchanged; a missing one: FileNotFoundError.
    void OpenExisting(const FileLocation& location) override;
    // A new, empty file; an existing one: FileExistsError.
    void OpenNew(const FileLocation& location, FileType type);
    // As OpenNew, but the file is made with mode 0600 (less the mask), for a
    // caller that gives it its final mode itself: nobody else can open it
    // before then.
    void OpenNewPrivate(const FileLocation& location, FileType type);
    // An existing file unchanged, or a new empty one.
    void OpenExistingOrNew(const FileLocation& location, FileType type);
    // An existing file emptied, or a new empty one.
    void OpenNewOrAsNew(const FileLocation& location, FileType type);

    // Forces the file's data to the disk (fsync); a failure maps its number.
    void Flush() const;
    void FlushOnBrokenFilesystems() const {}

    // Grows the file to n bytes by writing one zero byte at n - 1 (the bytes
    // between read as zeros), or cuts it to n bytes. A file without a length
    // is always cut. Failures map their error number.
    void SetLength(uint64_t n);

    // As FileReadingPath::ThrowError, and ENOSPC gives FileDiskFullError,
    // EEXIST FileExistsError.
    static void ThrowError(int error);

private:
    void OpenWithFlags(const FileLocation& location, int flags, mode_t mode = cNewFileMode);

    // Less the file-creation mask, which open applies.
    static constexpr mode_t cNewFileMode = 0666;
};
