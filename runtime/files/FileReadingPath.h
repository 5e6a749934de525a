// An open file for reading: owns one descriptor (close-on-exec), closed in
// its destructor. Positioned readers (FileReader) work on a path they do not
// own; since every transfer names its own offset, several readers and writers
// may share a path as long as they take turns on one thread. A path belongs
// to one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/strings/FileLocation.h"

struct stat;

class FileReadingPath {
public:
    // The length of a file whose length cannot be told (a device or similar).
    static constexpr uint64_t cNoLength = UINT64_MAX;

    FileReadingPath() = default;
    // Opens with OpenExisting; throws as OpenExisting does.
    explicit FileReadingPath(const FileLocation& location);
    // The same for a path its caller looked at just now, lookedAt being what
    // stat told of it: what that found not to be a regular file is refused
    // without an open; otherwise the path is opened without a second look,
    // and the opened file is still checked.
    FileReadingPath(const FileLocation& location, const struct stat& lookedAt);
    virtual ~FileReadingPath();
    FileReadingPath(const FileReadingPath&) = delete;
    FileReadingPath& operator=(const FileReadingPath&) = delete;

    // Opens an existing regular file read-only. Anything that is not a
    // regular file (a device, a FIFO, a socket, a directory) and the kernel
    // log are refused with FileIOError before they are opened, whatever path
    // names them. Other failures map their error number (ThrowError). A path
    // that is still open is closed first.
    virtual void OpenExisting(const FileLocation& location);
    // Closes an open path (a failure maps its error number); closed: nothing.
    void Close();

    bool IsOpen() const { return m_descriptor >= 0; }
    int Descriptor() const { return m_descriptor; }

    // The file's length in bytes, told by seeking to its end; the
    // descriptor's own offset is left there (no transfer of a path uses it).
    // FileNotOpenError on a closed path. When the system refuses to seek to
    // the end with EINVAL, the path is marked as without length and
    // cNoLength is returned from then on; other failures map their number.
    uint64_t Length() const;

    // The map for opening and reading paths: EPERM/EACCES FilePermissionError,
    // ENOENT FileNotFoundError, ENOTDIR/ENAMETOOLONG DirectoryNotFoundError,
    // EAGAIN FileLockError, ENOMEM/ENFILE/EMFILE FileResourceError, any other
    // number FileIOError; 0 returns.
    static void ThrowError(int error);

    // Closes an open path without throwing (its error number is dropped); for
    // openers, destructors and rollbacks. Closed: nothing.
    void CloseQuietly();

private:
    // Opens what lookedAt found at the path, refusing it as OpenExisting does.
    void OpenLookedAt(const FileLocation& location, const struct stat& lookedAt);

protected:

    int32_t m_descriptor = -1;
    mutable bool m_noLength = false;
};
