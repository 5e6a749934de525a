#include "runtime/files/FileItem.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/streams/ChecksumReceiver.h"
#include "foundation/strings/PathParts.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileReadingLoop.h"
#include "runtime/files/FileSystemCalls.h"

namespace {

constexpr int64_t cMicrosecondsPerSecond = 1000000;

}  // namespace

Instant FileTimeToInstant(const long long& fileTime) { return Instant(fileTime); }

FileItem::FileItem(const FileLocation& location) : m_location(location) { Get(); }

bool FileItem::TryToGet() {
    m_valid = false;
    if (FileSystemCalls::The().Stat(m_location.FullPathName(), &m_status) != 0) return false;
    m_valid = true;
    return true;
}

bool FileItem::TryToGet(const FileLocation& location) {
    m_location = location;
    return TryToGet();
}

bool FileItem::TryToGetLinkStatus() {
    m_valid = false;
    if (FileSystemCalls::The().LStat(m_location.FullPathName(), &m_status) != 0) return false;
    m_valid = true;
    return true;
}

bool FileItem::TryToGetLinkStatus(const FileLocation& location) {
    m_location = location;
    return TryToGetLinkStatus();
}

void FileItem::Get() {
    if (!TryToGet()) throw FileItemError();
}

void FileItem::Get(const FileLocation& location) {
    m_location = location;
    Get();
}

void FileItem::RequireValid() const {
    if (!m_valid) throw FileItemError();
}

FileType FileItem::Type() const {
    RequireValid();
    return AdviceFileTypes::TypeOfExtension(FileExtension(m_location.FullPathName()));
}

bool FileItem::IsDirectory() const {
    RequireValid();
    return S_ISDIR(m_status.st_mode);
}

bool FileItem::IsFile() const {
    RequireValid();
    return S_ISREG(m_status.st_mode);
}

bool FileItem::IsSymbolicLink() const {
    RequireValid();
    return S_ISLNK(m_status.st_mode);
}

bool FileItem::IsReadOnly() const {
    RequireValid();
    if (FileSystemCalls::The().Access(m_location.FullPathName(), W_OK) == 0) return false;
    if (errno == EACCES) return true;
    throw FileItemError(errno);
}

const char* FileItem::Name() const {
    RequireValid();
    return SplitAtLastSlash(m_location.FullPathName()).name.data();
}

uint64_t FileItem::Length() const {
    RequireValid();
    return static_cast<uint64_t>(m_status.st_size);
}

Instant FileItem::ModificationTime() const {
    RequireValid();
    return FileTimeToInstant(static_cast<long long>(m_status.st_mtime) * cMicrosecondsPerSecond);
}

Instant FileItem::AccessTime() const {
    RequireValid();
    return FileTimeToInstant(static_cast<long long>(m_status.st_atime) * cMicrosecondsPerSecond);
}

void FileItem::SetModificationTime(Instant t) {
    RequireValid();
    m_status.st_mtime = static_cast<time_t>(t.Microseconds() / cMicrosecondsPerSecond);
}

void FileItem::Set() const {
    RequireValid();
    struct timeval times[2] = {};
    times[0].tv_sec = m_status.st_atime;
    times[1].tv_sec = m_status.st_mtime;
    if (FileSystemCalls::The().UTimes(m_location.FullPathName(), times) != 0) throw FileItemError(errno);
}

uint32_t FileItem::Checksum() const {
    constexpr uint32_t cChunkSize = 1024;
    byte chunk[cChunkSize];
    FileReadingPath path(m_location);
    ChecksumReceiver crc;
    crc.Start();
    for (FileReadingLoop loop(Data(chunk, cChunkSize), path, 0); loop.Unfinished(); ++loop) crc.Receive(loop.Chunk());
    crc.ReceiveEnd();
    return crc.Checksum();
}
