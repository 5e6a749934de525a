// OpenReadWriteFileCache: the base of every notation file: keeps a notation
// file open for reading and writing between uses, at most 8 descriptors
// process-wide (apart from the content files' limit). Opening creates the
// file when missing and makes a read-only one writable first. A file whose
// last user closed it stays open and idle; opening another at the limit
// closes the idle file released longest ago; with every open file in use the
// limit is passed (see CachedOpenFile). Process-wide unsynchronised state:
// main thread only.
#pragma once

#include <cstdint>

#include "evaluation/content/CachedOpenFile.h"
#include "foundation/strings/FileLocation.h"
#include "runtime/files/FileWritingPath.h"

class OpenReadWriteFileCache : public CachedOpenFile<OpenReadWriteFileCache, FileWritingPath, 8> {
public:
    explicit OpenReadWriteFileCache(const FileLocation& location) : CachedOpenFile(location) {}

    // Open, Close and RealClose as CachedOpenFile's, opened for reading and
    // writing (created when missing, FileType Notation). The file layer's
    // exceptions pass on from Open. Every record was written with its own
    // call; closing loses nothing.

    // The open descriptor's path; valid between Open and Close.
    const FileWritingPath& WritingPath() const { return m_path; }

private:
    // Makes a read-only file writable, then opens it, created when missing.
    void OpenPath() override;
};
