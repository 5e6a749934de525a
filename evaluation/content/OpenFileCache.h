// OpenFileCache: the base of every content file (MessageFile): keeps a
// content file open for reading between uses, at most maxOpenCount (8)
// descriptors process-wide. A file whose last user closed it stays open and
// idle; opening another file at the limit closes the idle file released
// longest ago. When every open file is in use the limit is passed rather
// than failing: the limit is a soft one. The open files are a BoundedCache
// of the file objects, which their owners keep; the file owns its
// descriptor. Process-wide unsynchronised state: main thread only.
#pragma once

#include <cstdint>

#include "foundation/containers/BoundedCache.h"
#include "foundation/strings/FileLocation.h"
#include "runtime/files/FileReadingPath.h"

class OpenFileCache : private BoundedCacheEntry<OpenFileCache> {
public:
    static constexpr uint32_t cMaxOpenCount = 8;

    explicit OpenFileCache(const FileLocation& location);
    // Closes the descriptor when open.
    virtual ~OpenFileCache();
    OpenFileCache(const OpenFileCache&) = delete;
    OpenFileCache& operator=(const OpenFileCache&) = delete;

    // Opens the file when it is not open (closing the least recently
    // released idle file first at the limit) and counts one more user, so
    // the file is no longer idle. The file layer's exceptions pass on,
    // nothing counted.
    void Open();
    // One user fewer; at none the file stays open, idle, as the most
    // recently released. Never throws.
    void Close();
    // Closes the descriptor (nothing when not open); a failing close is
    // not reported, the file was only read. The use count is kept.
    void RealClose();
    // RealClose, then Open (one more user, to be closed as after Open).
    void ReOpen();

    bool IsOpen() const { return m_path.IsOpen(); }
    bool CanReOpen() const { return IsOpen() && UseCount() == 0; }
    bool CanClose() const { return UseCount() == 0; }
    uint32_t UseCount() const { return Pins(); }

    const FileLocation& Location() const { return m_location; }
    // The open descriptor's path; valid between Open and Close.
    const FileReadingPath& ReadingPath() const { return m_path; }

    // Descriptors currently open through this cache, and the limit.
    static uint32_t OpenCount() { return OpenFiles().Count(); }
    static uint32_t MaxOpenCount() { return OpenFiles().Capacity(); }
    // For tests: the idle file released most recently, or null.
    static OpenFileCache* IdleHead() { return OpenFiles().IdleHead(); }

private:
    friend class BoundedCache<OpenFileCache>;

    static BoundedCache<OpenFileCache>& OpenFiles();

    FileLocation m_location;
    FileReadingPath m_path;
};

// Holds a content file open for one scope (Open at construction, Close at
// the end).
class OpenFileScope {
public:
    explicit OpenFileScope(OpenFileCache& file) : m_file(file) { m_file.Open(); }
    ~OpenFileScope() { m_file.Close(); }
    OpenFileScope(const OpenFileScope&) = delete;
    OpenFileScope& operator=(const OpenFileScope&) = delete;

private:
    OpenFileCache& m_file;
};
