#include "runtime/files/FileUtilities.h"

#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/containers/ScopeExit.h"
#include "foundation/strings/PathParts.h"
#include "runtime/files/FileDescriptor.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileLoop.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingLoop.h"
#include "runtime/files/FileReplacement.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/files/FileWriter.h"
#include "runtime/files/FileWritingPath.h"
#include "runtime/files/TreeRemoval.h"

namespace {

// The data directory's reserved name, the default guard of tree removal.
constexpr const char* cDataDirectoryName = "__ZIVData";
constexpr const char* cTemporaryFilePrefix = "__a_big";
// Less the file-creation mask, which mkdir applies.
constexpr mode_t cNewDirectoryMode = 0777;
constexpr mode_t cWriteBits = 0222;

std::atomic<uint32_t> gTemporaryFileCounter{0};

bool IsEmptyPath(const FileLocation& location) { return location.FullPathName()[0] == '\0'; }

// The status of the entry itself, links not followed; false when nothing is there.
bool GetLinkStatus(const FileLocation& location, struct stat& status) {
    return FileSystemCalls::The().LStat(location.FullPathName(), &status) == 0;
}

bool GetStatus(const FileLocation& location, struct stat& status) {
    return FileSystemCalls::The().Stat(location.FullPathName(), &status) == 0;
}

void Unlink(const FileLocation& location) {
    if (FileSystemCalls::The().Unlink(location.FullPathName()) != 0) FileUtilities::ThrowError(errno);
}

// Forces the data of a file on the disk, through a descriptor of its own.
void FlushFile(const FileLocation& location) {
    FileSystemCalls& calls = FileSystemCalls::The();
    FileDescriptor fd(calls.Open(location.FullPathName(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0));
    if (!fd.IsOpen()) FileUtilities::ThrowError(errno);
    if (calls.FSync(fd.Get()) != 0) FileUtilities::ThrowError(errno);
}

enum class TargetMode { Exclusive, Replace };
// A copy for moving is flushed before its descriptor is closed (the source
// is deleted afterwards, so the copy must survive a crash), takes the
// source's owner and mode as a rename would, and is deleted again when the
// copy fails.
enum class CopyPurpose { Copying, Moving };

// The source's owner and mode for a moved copy, set on its descriptor by
// the rules every replaced file follows.
void KeepOwnerAndMode(const FileWritingPath& target, const struct stat& source) {
    int error = FileReplacement::TakeModeAndOwner(target.Descriptor(), source);
    if (error != 0) FileUtilities::ThrowError(error);
}

// The copy itself; the source was checked by the caller. A target that is
// the source itself (another name of the same file) is refused before
// anything is emptied: FileCopyError.
void CopyContents(const FileLocation& from, const FileLocation& to, TargetMode mode,
                  CopyPurpose purpose = CopyPurpose::Copying) {
    // Large enough that a copy is a few system calls per megabyte.
    constexpr uint32_t cCopyChunkSize = 65568;
    const bool moving = purpose == CopyPurpose::Moving;
    std::vector<byte> chunk(cCopyChunkSize);
    FileReadingPath source(from);
    struct stat sourceStatus;
    if (FileSystemCalls::The().FStat(source.Descriptor(), &sourceStatus) != 0) FileUtilities::ThrowError(errno);
    FileWritingPath target;
    if (mode == TargetMode::Exclusive) {
        // A moved copy is private until it has the source's mode.
        if (moving) {
            target.OpenNewPrivate(to, AdviceFileTypes::Miscellany());
        } else {
            target.OpenNew(to, AdviceFileTypes::Miscellany());
        }
    } else {
        // Opened unchanged, so that the same file is recognised on the open
        // descriptor before it is emptied.
        target.OpenExistingOrNew(to, AdviceFileTypes::Miscellany());
        struct stat targetStatus;
        if (FileSystemCalls::The().FStat(target.Descriptor(), &targetStatus) != 0) FileUtilities::ThrowError(errno);
        if (targetStatus.st_dev == sourceStatus.st_dev && targetStatus.st_ino == sourceStatus.st_ino) {
            throw FileCopyError();
        }
        target.SetLength(0);
    }
    ScopeExit removeFailedCopy([&] {
        if (moving) FileSystemCalls::The().Unlink(to.FullPathName());
    });
    FileWriter writer(target, 0);
    for (FileReadingLoop loop(Data(chunk.data(), cCopyChunkSize), source, 0); loop.Unfinished(); ++loop) {
        writer << loop.Chunk();
    }
    if (moving) {
        KeepOwnerAndMode(target, sourceStatus);
        target.Flush();
    }
    target.Close();
    source.Close();
    FileItem sourceItem(from);
    FileItem copy(to);
    copy.SetModificationTime(sourceItem.ModificationTime());
    copy.Set();
    removeFailedCopy.Release();
}

// Replaces the target by a copy of the file from another file system, whole
// (FileReplacement: made beside the target, flushed, renamed over it). The
// copy carries what the rename would have kept: the source's mode, owner
// and modification time.
void ReplaceByCopy(const FileLocation& from, const FileLocation& to, const struct stat& source) {
    constexpr uint32_t cCopyChunkSize = 65568;
    std::vector<byte> chunk(cCopyChunkSize);
    FileReadingPath input(from);
    FileReplacement replacement;
    replacement.BeginBeside(to, to, {.model = &source});
    for (FileReadingLoop loop(Data(chunk.data(), cCopyChunkSize), input, 0); loop.Unfinished(); ++loop) {
        replacement << loop.Chunk();
    }
    input.Close();
    FileItem copy(replacement.Temporary());
    copy.SetModificationTime(FileItem(from).ModificationTime());
    copy.Set();
    replacement.Commit();
}

void CheckCopySource(const FileLocation& from) {
    FileItem source(from);
    if (!source.IsFile()) throw FileNotFoundError();
}

// The mask as the kernel reports it, without setting it; -1 when unreadable.
int ReadMaskFromProcess() {
    FileDescriptor fd(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen()) return -1;
    char text[8192];
    ssize_t got = ::read(fd.Get(), text, sizeof text - 1);
    if (got <= 0) return -1;
    text[got] = '\0';
    const char* field = std::strstr(text, "\nUmask:");
    if (!field) return -1;
    unsigned mask = 0;
    if (std::sscanf(field + 7, "%o", &mask) != 1) return -1;
    return static_cast<int>(mask & 0777);
}

// Read once before main, while the process has one thread, for kernels that
// do not report the mask; setting it to read it is harmless only then.
mode_t ReadMaskAtStartUp() {
    int reported = ReadMaskFromProcess();
    if (reported >= 0) return static_cast<mode_t>(reported);
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Kept up to date by SetFileCreationMask, for the same kernels.
std::atomic<mode_t> gMaskAtStartUp{ReadMaskAtStartUp()};

}  // namespace

void FileUtilities::ThrowError(int error) { FileErrors::ThrowGeneralError(error); }

mode_t FileUtilities::FileCreationMask() {
    int reported = ReadMaskFromProcess();
    if (reported >= 0) return static_cast<mode_t>(reported);
    return gMaskAtStartUp.load();
}

void FileUtilities::SetFileCreationMask(mode_t mask) {
    ::umask(mask);
    gMaskAtStartUp.store(mask & 0777);
}

void FileUtilities::DeleteFile(const FileLocation& location) {
    if (IsEmptyPath(location)) throw FileNotFoundError();
    Unlink(location);
}

void FileUtilities::ForceNonexistence(const FileLocation& location) {
    struct stat status;
    if (!GetLinkStatus(location, status)) return;
    if (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)) {
        DeleteFile(location);
        return;
    }
    if (S_ISDIR(status.st_mode)) DeleteDirectory(location);
}

void FileUtilities::DeleteDirectory(const FileLocation& location) {
    if (IsEmptyPath(location)) throw DirectoryNotFoundError();
    struct stat status;
    if (!GetLinkStatus(location, status)) throw FileItemError(errno);
    if (!S_ISDIR(status.st_mode)) throw DirectoryNotFoundError();
    if (FileSystemCalls::The().RmDir(location.FullPathName()) != 0) ThrowError(errno);
}

void FileUtilities::CreateDirectory(const FileLocation& location) {
    if (IsEmptyPath(location)) throw DirectoryNotFoundError();
    struct stat status;
    if (GetLinkStatus(location, status)) throw FileExistsError();
    if (FileSystemCalls::The().MkDir(location.FullPathName(), cNewDirectoryMode) == 0) return;
    if (errno == EEXIST) throw FileExistsError(errno);
    ThrowError(errno);
}

void FileUtilities::ForceDirectoryExistence(const FileLocation& location) {
    if (IsEmptyPath(location)) throw DirectoryNotFoundError();
    struct stat status;
    if (GetStatus(location, status)) {
        if (S_ISDIR(status.st_mode)) return;
        throw DirectoryNotFoundError();
    }
    if (FileSystemCalls::The().MkDir(location.FullPathName(), cNewDirectoryMode) == 0) return;
    int error = errno;
    // Somebody else made it in the meantime.
    if (error == EEXIST && GetStatus(location, status) && S_ISDIR(status.st_mode)) return;
    ThrowError(error);
}

void FileUtilities::ForceDirectoryTreeExistence(const FileLocation& location, const FileLocation& stop) {
    if (!stop.IsEmpty() && location == stop) return;
    struct stat status;
    if (GetStatus(location, status) && S_ISDIR(status.st_mode)) return;
    const FileLocation parent = DirectoryName(location);
    if (!parent.IsEmpty() && parent != location) ForceDirectoryTreeExistence(parent, stop);
    ForceDirectoryExistence(location);
}

void FileUtilities::DeleteBelowDataDirectoryTree(const FileLocation& location, const char* dataName) {
    TreeRemoval::RemoveDataTree(location, dataName ? dataName : cDataDirectoryName);
}

void FileUtilities::DeleteTree(const FileLocation& location) { TreeRemoval::RemoveTree(location); }

void FileUtilities::CopyFile(const FileLocation& from, const FileLocation& to) {
    CheckCopySource(from);
    CopyContents(from, to, TargetMode::Exclusive);
}

void FileUtilities::ForceCopyFile(const FileLocation& from, const FileLocation& to) {
    CheckCopySource(from);
    CopyContents(from, to, TargetMode::Replace);
}

void FileUtilities::MoveFile(const FileLocation& from, const FileLocation& to) {
    if (IsEmptyPath(from) || IsEmptyPath(to)) throw FileMoveError();
    CheckCopySource(from);
    struct stat status;
    if (GetLinkStatus(to, status)) throw FileExistsError();
    if (FileSystemCalls::The().Rename(from.FullPathName(), to.FullPathName()) == 0) return;
    if (errno != EXDEV) ThrowError(errno);
    // Another file system: copy, and delete the source only once the copy is
    // on the disk. A failed copy is removed again; the source stays.
    CopyContents(from, to, TargetMode::Exclusive, CopyPurpose::Moving);
    DeleteFile(from);
}

void FileUtilities::ForceMoveFile(const FileLocation& from, const FileLocation& to, FileReplacementFlush flush) {
    // The source is judged first: an empty one is a missing file.
    struct stat source;
    if (IsEmptyPath(from) || !GetStatus(from, source) || !S_ISREG(source.st_mode)) throw FileNotFoundError();
    if (IsEmptyPath(to)) throw FileMoveError();
    struct stat status;
    if (GetStatus(to, status) && !S_ISREG(status.st_mode)) throw DirectoryFoundError();
    if (flush == FileReplacementFlush::Now) FlushFile(from);
    if (FileSystemCalls::The().Rename(from.FullPathName(), to.FullPathName()) == 0) return;
    if (errno != EXDEV) ThrowError(errno);
    // Another file system: the target is replaced whole by a copy, so it is
    // never missing, and the source goes only once the copy is in place.
    ReplaceByCopy(from, to, source);
    DeleteFile(from);
}

uint32_t FileUtilities::DiskUsage(const FileLocation& directory) {
    if (IsEmptyPath(directory)) return 0;
    constexpr uint64_t cBytesPerKiB = 1024;
    uint64_t total = 0;
    for (FileLoop loop(directory); loop.Unfinished(); ++loop) {
        if (loop.Item().IsFile()) total += loop.Item().Length();
    }
    return StoredLength32(total / cBytesPerKiB);
}

bool FileUtilities::SetFileReadOnly(const FileLocation& location, bool readOnly) {
    if (IsEmptyPath(location)) return false;
    struct stat status;
    if (!GetStatus(location, status)) ThrowError(errno);
    mode_t mode = status.st_mode & 07777;
    if (readOnly) {
        mode &= ~cWriteBits;
    } else {
        mode |= cWriteBits;
        mode &= ~FileCreationMask();
    }
    if (FileSystemCalls::The().ChMod(location.FullPathName(), mode) != 0) ThrowError(errno);
    return readOnly;
}

void FileUtilities::FlushFileSystem(const FileLocation& location) {
    FileSystemCalls& calls = FileSystemCalls::The();
    FileDescriptor fd(calls.Open(location.FullPathName(), O_RDONLY | O_CLOEXEC | O_NOCTTY, 0));
    if (!fd.IsOpen()) ThrowError(errno);
    if (calls.SyncFS(fd.Get()) != 0) ThrowError(errno);
}

void FileUtilities::FlushFileData(const FileLocation& location) {
    FileSystemCalls& calls = FileSystemCalls::The();
    FileDescriptor fd(calls.Open(location.FullPathName(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0));
    if (!fd.IsOpen()) ThrowError(errno);
    if (calls.FDataSync(fd.Get()) != 0) ThrowError(errno);
}

FileLocation FileUtilities::DirectoryName(const FileLocation& location) {
    PathParts parts = SplitAtLastSlash(location.FullPathName());
    if (parts.directory.empty()) return FileLocation();
    return FileLocation(std::string(parts.directory).c_str());
}

FileLocation FileUtilities::LocationForTemporaryFile(const FileLocation& near) {
    struct stat status;
    FileLocation directory = GetStatus(near, status) && S_ISDIR(status.st_mode) ? near : DirectoryName(near);
    for (;;) {
        std::string name = cTemporaryFilePrefix + std::to_string(gTemporaryFileCounter++);
        FileLocation candidate(directory, name.c_str());
        if (!GetLinkStatus(candidate, status)) return candidate;
    }
}

bool FileUtilities::SameFileContent(const FileLocation& a, const FileLocation& b) {
    FileItem itemA, itemB;
    bool hasA = itemA.TryToGet(a);
    bool hasB = itemB.TryToGet(b);
    if (!hasA && !hasB) return true;
    if (hasA != hasB) return false;
    if (itemA.Length() != itemB.Length()) return false;
    constexpr uint32_t cChunkSize = 2048;
    byte chunkA[cChunkSize];
    byte chunkB[cChunkSize];
    FileReadingPath pathA(a), pathB(b);
    FileReader readerA(pathA, 0), readerB(pathB, 0);
    for (uint64_t left = itemA.Length(); left > 0;) {
        uint32_t count = left < cChunkSize ? static_cast<uint32_t>(left) : cChunkSize;
        readerA >> Data(chunkA, count);
        readerB >> Data(chunkB, count);
        if (std::memcmp(chunkA, chunkB, count) != 0) return false;
        left -= count;
    }
    return true;
}

void DeleteFile(const FileLocation& location) { FileUtilities::DeleteFile(location); }
void DeleteBelowDataDirectoryTree(const FileLocation& location, const char* dataName) {
    FileUtilities::DeleteBelowDataDirectoryTree(location, dataName);
}
void ForceNonexistence(const FileLocation& location) { FileUtilities::ForceNonexistence(location); }
void CopyFile(const FileLocation& from, const FileLocation& to) { FileUtilities::CopyFile(from, to); }
void ForceCopyFile(const FileLocation& from, const FileLocation& to) { FileUtilities::ForceCopyFile(from, to); }
void MoveFile(const FileLocation& from, const FileLocation& to) { FileUtilities::MoveFile(from, to); }
void ForceMoveFile(const FileLocation& from, const FileLocation& to) { FileUtilities::ForceMoveFile(from, to); }
void DeleteDirectory(const FileLocation& location) { FileUtilities::DeleteDirectory(location); }
void CreateDirectory(const FileLocation& location) { FileUtilities::CreateDirectory(location); }
void ForceDirectoryExistence(const FileLocation& location) { FileUtilities::ForceDirectoryExistence(location); }
uint32_t DiskUsage(const FileLocation& directory) { return FileUtilities::DiskUsage(directory); }
bool SetFileReadOnly(const FileLocation& location, bool readOnly) {
    return FileUtilities::SetFileReadOnly(location, readOnly);
}
FileLocation DirectoryName(const FileLocation& location) { return FileUtilities::DirectoryName(location); }

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

FileLocation MakeSafeSubLocation(const FileLocation& base, const char* relative) {
    std::string text = relative ? relative : "";
    std::string result;
    unsigned skip = 0;
    // From the right: each ".." cancels the next real component to its left.
    size_t end = text.size();
    while (end > 0) {
        while (end > 0 && IsSeparator(text[end - 1])) --end;
        size_t start = end;
        while (start > 0 && !IsSeparator(text[start - 1])) --start;
        std::string component = text.substr(start, end - start);
        end = start;
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            ++skip;
            continue;
        }
        if (skip > 0) {
            --skip;
            continue;
        }
        result = result.empty() ? component : component + "/" + result;
    }
    if (result.empty()) return base;
    return FileLocation(base, result.c_str());
}

FileLocation MakeSafeSubLocation(const FileLocation& base, const Stringy& relative) {
    return MakeSafeSubLocation(base, relative.CString());
}
