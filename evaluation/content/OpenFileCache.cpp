#include "evaluation/content/OpenFileCache.h"

#include "foundation/errors/DebuggableException.h"

BoundedCache<OpenFileCache>& OpenFileCache::OpenFiles() {
    // Closing a file that was only read never fails to make room.
    static BoundedCache<OpenFileCache> files(cMaxOpenCount, [](OpenFileCache& file) {
        file.RealClose();
        return true;
    });
    return files;
}

OpenFileCache::OpenFileCache(const FileLocation& location) : m_location(location) {}

OpenFileCache::~OpenFileCache() { RealClose(); }

void OpenFileCache::Open() {
    if (!IsOpen()) OpenFiles().Admit([this]() -> OpenFileCache& {
        m_path.OpenExisting(m_location);
        return *this;
    });
    OpenFiles().Pin(*this);
}

void OpenFileCache::Close() { OpenFiles().Unpin(*this); }

void OpenFileCache::RealClose() {
    if (!IsOpen()) return;
    OpenFiles().Remove(*this);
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
