// OpenFileCache: the base of every content file (MessageFile): keeps a
// content file open for reading between uses, at most maxOpenCount (8)
// descriptors process-wide. A file whose last user closed it stays open on
// the idle-open list (most recently released at the head); opening another
// file at the limit closes the idle file released longest ago. When every
// open file is in use the limit is passed rather than failing: the limit is
// a soft one. Process-wide unsynchronised state: main thread only.
#pragma once

#include <cstdint>

#include "evaluation/content/IdleOpenFileList.h"
#include "foundation/strings/FileLocation.h"
#include "runtime/files/FileReadingPath.h"

class OpenFileCache : private IdleOpenFileList::Entry {
public:
    static constexpr uint32_t cMaxOpenCount = 8;

    explicit OpenFileCache(const FileLocation& location);
    // Closes the descriptor when open and leaves the idle-open list.
    virtual ~OpenFileCache();
    OpenFileCache(const OpenFileCache&) = delete;
    OpenFileCache& operator=(const OpenFileCache&) = delete;

    // Opens the file when it is not open (closing the least recently
    // released idle file first at the limit), takes it off the idle-open
    // list, and counts one more user. The file layer's exceptions pass on,
    // nothing counted.
    void Open();
    // One user fewer; at none the file stays open at the head of the
    // idle-open list. Never throws.
    void Close();
    // Closes the descriptor and leaves the idle-open list (nothing when not
    // open). The use count is kept.
    void RealClose() override;
    // RealClose, then Open (one more user, to be closed as after Open).
    void ReOpen();

    bool IsOpen() const { return m_path.IsOpen(); }
    bool CanReOpen() const { return IsOpen() && m_useCount == 0; }
    bool CanClose() const { return m_useCount == 0; }
    uint32_t UseCount() const { return m_useCount; }

    const FileLocation& Location() const { return m_location; }
    // The open descriptor's path; valid between Open and Close.
    const FileReadingPath& ReadingPath() const { return m_path; }

    // Descriptors currently open through this cache, and the limit.
    static uint32_t OpenCount() { return IdleFiles().OpenCount(); }
    static uint32_t MaxOpenCount() { return IdleFiles().MaxOpenCount(); }
    // For tests: the idle-open list's head (most recently released).
    static OpenFileCache* IdleHead() { return static_cast<OpenFileCache*>(IdleFiles().Head()); }

private:
    static IdleOpenFileList& IdleFiles();

    FileLocation m_location;
    FileReadingPath m_path;
    uint32_t m_useCount = 0;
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
