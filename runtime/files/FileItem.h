// One directory entry, read on demand: whether it exists, its kind, length,
// times and write permission, its checksum, and its times put back onto the
// disk. A value owned by its user; one thread. Every accessor except
// Location and Checksum throws FileItemError while the entry is not read.
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "foundation/strings/FileLocation.h"
#include "foundation/time/Instant.h"
#include "runtime/files/FileType.h"

// A file time: microseconds since 1970-01-01 00:00:00 UTC, as an Instant holds.
Instant FileTimeToInstant(const long long& fileTime);

class FileItem {
public:
    FileItem() = default;
    // Takes the location and reads it (Get): FileItemError when it does not exist.
    explicit FileItem(const FileLocation& location);

    // Reads the status of the location, following symbolic links; false (and
    // not read) on any failure.
    bool TryToGet();
    bool TryToGet(const FileLocation& location);
    // The same without following a symbolic link: a link is judged as the
    // link itself (IsSymbolicLink), never as what it points to.
    bool TryToGetLinkStatus();
    bool TryToGetLinkStatus(const FileLocation& location);
    // TryToGet, or FileItemError.
    void Get();
    void Get(const FileLocation& location);

    const FileLocation& Location() const { return m_location; }
    bool IsValid() const { return m_valid; }
    // The kind by the extension of the full path.
    FileType Type() const;
    bool IsDirectory() const;
    bool IsFile() const;
    // Only after TryToGetLinkStatus can this be true.
    bool IsSymbolicLink() const;
    // Whether the process may not write the file: true when refused with
    // EACCES; FileItemError for any other failure of the question.
    bool IsReadOnly() const;
    // The text after the last '/' of the path; the whole path without one.
    const char* Name() const;
    uint64_t Length() const;
    Instant ModificationTime() const;
    Instant AccessTime() const;

    // Sets the recorded modification time to t truncated to whole seconds;
    // the file is untouched until Set.
    void SetModificationTime(Instant t);
    // Applies the recorded access and modification times (whole seconds) to
    // the file; FileItemError on failure or for an unread entry.
    void Set() const;

    // With microsecond file times, its argument unchanged.
    static Instant RoundToFileSystem(Instant t) { return t; }
    static long GetTimeBias() { return 0; }

    // The CRC-32/BZIP2 of the file's bytes, read anew by its location in
    // 1024-byte chunks; does not need the entry to be read. Throws the
    // errors of opening and reading.
    uint32_t Checksum() const;

private:
    void RequireValid() const;

    struct stat m_status = {};
    FileLocation m_location;
    bool m_valid = false;
};
