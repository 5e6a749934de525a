#include "evaluation/notations/OpenReadWriteFileCache.h"

#include "foundation/errors/DebuggableException.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileType.h"
#include "runtime/files/FileUtilities.h"

OpenReadWriteFileCache* OpenReadWriteFileCache::s_freeOpenHead = nullptr;
OpenReadWriteFileCache* OpenReadWriteFileCache::s_freeOpenTail = nullptr;
uint32_t OpenReadWriteFileCache::s_openCount = 0;
uint32_t OpenReadWriteFileCache::s_maxOpenCount = OpenReadWriteFileCache::cMaxOpenCount;

OpenReadWriteFileCache::OpenReadWriteFileCache(const FileLocation& location) : m_location(location) {}

OpenReadWriteFileCache::~OpenReadWriteFileCache() {
    if (!IsOpen()) return;
    Unlink();
    try {
        m_path.Close();
    } catch (const DebuggableException&) {
        // Every record was written with its own call; closing loses nothing.
    }
    --s_openCount;
}

void OpenReadWriteFileCache::Unlink() {
    if (!m_idle) return;
    (m_previousIdle ? m_previousIdle->m_nextIdle : s_freeOpenHead) = m_nextIdle;
    (m_nextIdle ? m_nextIdle->m_previousIdle : s_freeOpenTail) = m_previousIdle;
    m_nextIdle = m_previousIdle = nullptr;
    m_idle = false;
}

void OpenReadWriteFileCache::Open() {
    if (!IsOpen()) {
        if (s_openCount >= s_maxOpenCount && s_freeOpenTail) s_freeOpenTail->RealClose();
        FileItem existing;
        if (existing.TryToGet(m_location) && existing.IsReadOnly()) FileUtilities::SetFileReadOnly(m_location, false);
        m_path.OpenExistingOrNew(m_location, AdviceFileTypes::Notation());
        ++s_openCount;
    } else if (m_useCount == 0) {
        Unlink();
    }
    ++m_useCount;
}

void OpenReadWriteFileCache::Close() {
    if (m_useCount == 0) return;
    if (--m_useCount > 0 || !IsOpen()) return;
    m_previousIdle = nullptr;
    m_nextIdle = s_freeOpenHead;
    (s_freeOpenHead ? s_freeOpenHead->m_previousIdle : s_freeOpenTail) = this;
    s_freeOpenHead = this;
    m_idle = true;
}

void OpenReadWriteFileCache::RealClose() {
    if (!IsOpen()) return;
    Unlink();
    --s_openCount;
    try {
        m_path.Close();
    } catch (const DebuggableException&) {
        // The descriptor is gone either way.
    }
}
