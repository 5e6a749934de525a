#include "evaluation/notations/OpenReadWriteFileCache.h"

#include "foundation/errors/DebuggableException.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileType.h"
#include "runtime/files/FileUtilities.h"

IdleOpenFileList& OpenReadWriteFileCache::IdleFiles() {
    static IdleOpenFileList files(cMaxOpenCount);
    return files;
}

OpenReadWriteFileCache::OpenReadWriteFileCache(const FileLocation& location) : m_location(location) {}

// Every record was written with its own call; closing loses nothing.
OpenReadWriteFileCache::~OpenReadWriteFileCache() { RealClose(); }

void OpenReadWriteFileCache::Open() {
    if (!IsOpen()) {
        IdleFiles().MakeRoom();
        FileItem existing;
        if (existing.TryToGet(m_location) && existing.IsReadOnly()) FileUtilities::SetFileReadOnly(m_location, false);
        m_path.OpenExistingOrNew(m_location, AdviceFileTypes::Notation());
        IdleFiles().Opened();
    } else if (m_useCount == 0) {
        IdleFiles().Unlink(*this);
    }
    ++m_useCount;
}

void OpenReadWriteFileCache::Close() {
    if (m_useCount == 0) return;
    if (--m_useCount == 0 && IsOpen()) IdleFiles().PushIdle(*this);
}

void OpenReadWriteFileCache::RealClose() {
    if (!IsOpen()) return;
    IdleFiles().Unlink(*this);
    IdleFiles().Closed();
    try {
        m_path.Close();
    } catch (const DebuggableException&) {
        // The descriptor is gone either way.
    }
}
