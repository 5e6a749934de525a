#include "evaluation/content/OpenFileCache.h"

#include "foundation/errors/DebuggableException.h"

OpenFileCache* OpenFileCache::s_freeOpenHead = nullptr;
OpenFileCache* OpenFileCache::s_freeOpenTail = nullptr;
uint32_t OpenFileCache::s_openCount = 0;
uint32_t OpenFileCache::s_maxOpenCount = OpenFileCache::cMaxOpenCount;

OpenFileCache::OpenFileCache(const FileLocation& location) : m_location(location) {}

OpenFileCache::~OpenFileCache() {
    if (!IsOpen()) return;
    Unlink();
    try {
        m_path.Close();
    } catch (const DebuggableException&) {
        // Only read from: nothing is lost when closing fails.
    }
    --s_openCount;
}

void OpenFileCache::Unlink() {
    if (!m_idle) return;
    (m_previousIdle ? m_previousIdle->m_nextIdle : s_freeOpenHead) = m_nextIdle;
    (m_nextIdle ? m_nextIdle->m_previousIdle : s_freeOpenTail) = m_previousIdle;
    m_nextIdle = m_previousIdle = nullptr;
    m_idle = false;
}

void OpenFileCache::PushIdle() {
    m_previousIdle = nullptr;
    m_nextIdle = s_freeOpenHead;
    (s_freeOpenHead ? s_freeOpenHead->m_previousIdle : s_freeOpenTail) = this;
    s_freeOpenHead = this;
    m_idle = true;
}

void OpenFileCache::Open() {
    if (!IsOpen()) {
        // At the limit the idle file released longest ago makes room; with
        // none idle the limit is passed rather than failing the caller.
        if (s_openCount >= s_maxOpenCount && s_freeOpenTail) s_freeOpenTail->RealClose();
        m_path.OpenExisting(m_location);
        ++s_openCount;
    } else if (m_useCount == 0) {
        Unlink();
    }
    ++m_useCount;
}

void OpenFileCache::Close() {
    if (m_useCount == 0) return;
    if (--m_useCount == 0 && IsOpen()) PushIdle();
}

void OpenFileCache::RealClose() {
    if (!IsOpen()) return;
    Unlink();
    --s_openCount;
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
