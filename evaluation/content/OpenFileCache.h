// OpenFileCache: the base of every content file (MessageFile): keeps a
// content file open for reading between uses, at most maxOpenCount (8)
// descriptors process-wide. A file whose last user closed it stays open and
// idle; opening another file at the limit closes the idle file released
// longest ago. When every open file is in use the limit is passed rather
// than failing: the limit is a soft one (see CachedOpenFile). Process-wide
// unsynchronised state: main thread only.
#pragma once

#include <cstdint>

#include "evaluation/content/CachedOpenFile.h"
#include "foundation/strings/FileLocation.h"
#include "runtime/files/FileReadingPath.h"

class OpenFileCache : public CachedOpenFile<OpenFileCache, FileReadingPath, 8> {
public:
    explicit OpenFileCache(const FileLocation& location) : CachedOpenFile(location) {}

    // Open, Close and RealClose as CachedOpenFile's; the file layer's
    // exceptions pass on from Open.

    // RealClose, then Open (one more user, to be closed as after Open).
    void ReOpen();

    bool CanReOpen() const { return IsOpen() && UseCount() == 0; }
    bool CanClose() const { return UseCount() == 0; }

    // The open descriptor's path; valid between Open and Close.
    const FileReadingPath& ReadingPath() const { return m_path; }

private:
    // Opens an existing file for reading.
    void OpenPath() override;
};

// Holds a content file open for one scope (Open at construction, Close at
// the end).
using OpenFileScope = OpenFileCache::Scope;
