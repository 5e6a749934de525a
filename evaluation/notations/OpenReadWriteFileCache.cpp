#include "evaluation/notations/OpenReadWriteFileCache.h"

#include "foundation/errors/DebuggableException.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileType.h"
#include "runtime/files/FileUtilities.h"

BoundedCache<OpenReadWriteFileCache>& OpenReadWriteFileCache::OpenFiles() {
    // Every record was written with its own call: closing to make room
    // loses nothing and never fails.
    static BoundedCache<OpenReadWriteFileCache> files(cMaxOpenCount, [](OpenReadWriteFileCache& file) {
        file.RealClose();
        return true;
    });
    return files;
}

OpenReadWriteFileCache::OpenReadWriteFileCache(const FileLocation& location) : m_location(location) {}

OpenReadWriteFileCache::~OpenReadWriteFileCache() { RealClose(); }

void OpenReadWriteFileCache::Open() {
    if (!IsOpen()) OpenFiles().Admit([this]() -> OpenReadWriteFileCache& { return OpenPath(); });
    OpenFiles().Pin(*this);
}

OpenReadWriteFileCache& OpenReadWriteFileCache::OpenPath() {
    FileItem existing;
    if (existing.TryToGet(m_location) && existing.IsReadOnly()) FileUtilities::SetFileReadOnly(m_location, false);
    m_path.OpenExistingOrNew(m_location, AdviceFileTypes::Notation());
    return *this;
}

void OpenReadWriteFileCache::Close() { OpenFiles().Unpin(*this); }

void OpenReadWriteFileCache::RealClose() {
    if (!IsOpen()) return;
    OpenFiles().Remove(*this);
    try {
        m_path.Close();
    } catch (const DebuggableException&) {
        // The descriptor is gone either way.
    }
}
