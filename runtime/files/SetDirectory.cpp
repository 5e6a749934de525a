#include "runtime/files/SetDirectory.h"

#include "runtime/files/FileSystemCalls.h"

namespace {

// getcwd's buffer.
constexpr size_t cMaxDirectoryPath = 1024;

}  // namespace

SetDirectory::SetDirectory(const char* path) {
    char buffer[cMaxDirectoryPath];
    m_remembered = FileSystemCalls::The().GetCwd(buffer, sizeof buffer) != nullptr;
    if (m_remembered) m_previous = buffer;
    if (path) FileSystemCalls::The().ChDir(path);
}

SetDirectory::~SetDirectory() { Reset(); }

void SetDirectory::Reset() {
    if (!m_remembered) return;
    m_remembered = false;
    FileSystemCalls::The().ChDir(m_previous.c_str());
}
