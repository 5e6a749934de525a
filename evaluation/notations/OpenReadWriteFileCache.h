// OpenReadWriteFileCache: the base of every notation file: keeps a notation
// file open for reading and writing between uses, at most 8 descriptors
// process-wide (apart from the content files' limit). Opening creates the
// file when missing and makes a read-only one writable first. A file whose
// last user closed it stays open and idle; opening another at the limit
// closes the idle file released longest ago; with every open file in use the
// limit is passed. The open files are a BoundedCache of the file objects,
// which their owners keep; the file owns its descriptor. Process-wide
// unsynchronised state: main thread only.
#pragma once

#include <cstdint>

#include "foundation/containers/BoundedCache.h"
#include "foundation/strings/FileLocation.h"
#include "runtime/files/FileWritingPath.h"

class OpenReadWriteFileCache : private BoundedCacheEntry<OpenReadWriteFileCache> {
public:
    static constexpr uint32_t cMaxOpenCount = 8;

    explicit OpenReadWriteFileCache(const FileLocation& location);
    virtual ~OpenReadWriteFileCache();
    OpenReadWriteFileCache(const OpenReadWriteFileCache&) = delete;
    OpenReadWriteFileCache& operator=(const OpenReadWriteFileCache&) = delete;

    // As OpenFileCache::Open, opened for reading and writing (created when
    // missing, FileType Notation). The file layer's exceptions pass on.
    void Open();
    // One user fewer; at none the file stays open, idle, as the most
    // recently released. Never throws.
    void Close();
    // Closes the descriptor; nothing when not open. Every record was
    // written with its own call, so a failing close loses nothing and is
    // not reported. The use count is kept.
    void RealClose();

    bool IsOpen() const { return m_path.IsOpen(); }
    uint32_t UseCount() const { return Pins(); }
    const FileLocation& Location() const { return m_location; }
    // The open descriptor's path; valid between Open and Close.
    const FileWritingPath& WritingPath() const { return m_path; }

    static uint32_t OpenCount() { return OpenFiles().Count(); }

private:
    friend class BoundedCache<OpenReadWriteFileCache>;

    static BoundedCache<OpenReadWriteFileCache>& OpenFiles();
    // Opens the descriptor (the file made writable or created first).
    OpenReadWriteFileCache& OpenPath();

    FileLocation m_location;
    FileWritingPath m_path;
};
