// OpenReadWriteFileCache: the base of every notation file: keeps a notation
// file open for reading and writing between uses, at most 8 descriptors
// process-wide (apart from the content files' limit). Opening creates the
// file when missing and makes a read-only one writable first. A file whose
// last user closed it stays open on the idle-open list (most recently
// released at the head); opening another at the limit closes the idle file
// released longest ago; with every open file in use the limit is passed.
// Process-wide unsynchronised state: main thread only.
#pragma once

#include <cstdint>

#include "evaluation/content/IdleOpenFileList.h"
#include "foundation/strings/FileLocation.h"
#include "runtime/files/FileWritingPath.h"

class OpenReadWriteFileCache : private IdleOpenFileList::Entry {
public:
    static constexpr uint32_t cMaxOpenCount = 8;

    explicit OpenReadWriteFileCache(const FileLocation& location);
    virtual ~OpenReadWriteFileCache();
    OpenReadWriteFileCache(const OpenReadWriteFileCache&) = delete;
    OpenReadWriteFileCache& operator=(const OpenReadWriteFileCache&) = delete;

    // As OpenFileCache::Open, opened for reading and writing (created when
    // missing, FileType Notation). The file layer's exceptions pass on.
    void Open();
    // One user fewer; at none the file stays open, heading the idle list.
    void Close();
    // Closes the descriptor and leaves the idle list; nothing when not open.
    void RealClose() override;

    bool IsOpen() const { return m_path.IsOpen(); }
    uint32_t UseCount() const { return m_useCount; }
    const FileLocation& Location() const { return m_location; }
    // The open descriptor's path; valid between Open and Close.
    const FileWritingPath& WritingPath() const { return m_path; }

    static uint32_t OpenCount() { return IdleFiles().OpenCount(); }

private:
    static IdleOpenFileList& IdleFiles();

    FileLocation m_location;
    FileWritingPath m_path;
    uint32_t m_useCount = 0;
};
