#include "evaluation/content/OpenFileCache.h"

#include "foundation/errors/DebuggableException.h"

IdleOpenFileList& OpenFileCache::IdleFiles() {
    static IdleOpenFileList files(cMaxOpenCount);
    return files;
}

OpenFileCache::OpenFileCache(const FileLocation& location) : m_location(location) {}

OpenFileCache::~OpenFileCache() { RealClose(); }

void OpenFileCache::Open() {
    if (!IsOpen()) {
        IdleFiles().MakeRoom();
        m_path.OpenExisting(m_location);
        IdleFiles().Opened();
    } else if (m_useCount == 0) {
        IdleFiles().Unlink(*this);
    }
    ++m_useCount;
}

void OpenFileCache::Close() {
    if (m_useCount == 0) return;
    if (--m_useCount == 0 && IsOpen()) IdleFiles().PushIdle(*this);
}

void OpenFileCache::RealClose() {
    if (!IsOpen()) return;
    IdleFiles().Unlink(*this);
    IdleFiles().Closed();
    try {
        m_path.Close();
    } catch (const DebuggableException&) {
        // The descriptor is gone either way; the file was only read.
    }
}

void OpenFileCache::ReOpen() {
    RealClose();
    Open();
}
