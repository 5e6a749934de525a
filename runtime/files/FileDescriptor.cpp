#include "runtime/files/FileDescriptor.h"

#include "runtime/files/FileErrors.h"

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
}

int FileDescriptor::Release() {
    int fd = m_fd;
    m_fd = -1;
    return fd;
}

int FileDescriptor::Close() {
    if (m_fd < 0) return 0;
    return RETRY_close(Release());
}

void FileDescriptor::Reset(int fd) {
    // A close that fails has still released the descriptor on Linux; there
    // is nothing to retry and no caller to tell.
    if (m_fd >= 0) RETRY_close(m_fd);
    m_fd = fd < 0 ? -1 : fd;
}
