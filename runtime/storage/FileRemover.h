// FileRemover: a scope guard that removes the file (or empty directory) at a
// location when it goes. Owned by one scope, on one thread.
//
//   FileLocation scratch;
//   TemporaryClientDataFileLocation(scratch, "report");
//   FileRemover remover(scratch);
#pragma once

#include "foundation/strings/FileLocation.h"

class FileRemover {
public:
    explicit FileRemover(const FileLocation& location) : m_location(location) {}
    // ForceNonexistence of the location; every exception is swallowed.
    ~FileRemover();
    FileRemover(const FileRemover&) = delete;
    FileRemover& operator=(const FileRemover&) = delete;

    const FileLocation& Location() const { return m_location; }

private:
    FileLocation m_location;
};
