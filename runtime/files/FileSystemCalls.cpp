/*
 * Fills one constant table with the system calls and gives two ways to it: The returns a
 * changeable copy, Real the constant itself. The wrappers add nothing, so results and errno reach
 * the caller as the system left them.
 */
#include "runtime/files/FileSystemCalls.h"

#include <unistd.h>

#include <cstdio>

#include "foundation/lifetime/ProcessWide.h"

namespace {

// open is variadic, so its address does not fit the table's fixed signature; the same holds for
// fcntl and openat.
int RealOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int RealFcntl(int fd, int command, long argument) { return ::fcntl(fd, command, argument); }
int RealFcntlLock(int fd, int command, struct flock* lock) { return ::fcntl(fd, command, lock); }
int RealStat(const char* path, struct stat* status) { return ::stat(path, status); }
int RealLStat(const char* path, struct stat* status) { return ::lstat(path, status); }
int RealFStat(int fd, struct stat* status) { return ::fstat(fd, status); }
int RealRename(const char* from, const char* to) { return ::rename(from, to); }
int RealOpenAt(int directory, const char* name, int flags, mode_t mode) {
    return ::openat(directory, name, flags, mode);
}
int RealFStatAt(int directory, const char* name, struct stat* status, int flags) {
    return ::fstatat(directory, name, status, flags);
}

// Initialised at compile time, so it is complete before any static constructor runs. The
// designators must keep the order of the struct's members, and an entry left out would be a null
// pointer.
constexpr FileSystemCalls cRealCalls = {
    .Open = RealOpen,
    .Close = ::close,
    .PRead = ::pread,
    .PWrite = ::pwrite,
    .Write = ::write,
    .LSeek = ::lseek,
    .FSync = ::fsync,
    .FDataSync = ::fdatasync,
    .SyncFS = ::syncfs,
    .FTruncate = ::ftruncate,
    .FStat = RealFStat,
    .FChMod = ::fchmod,
    .FChOwn = ::fchown,
    .Stat = RealStat,
    .LStat = RealLStat,
    .Fcntl = RealFcntl,
    .FcntlLock = RealFcntlLock,
    .Rename = RealRename,
    .Unlink = ::unlink,
    .MkDir = ::mkdir,
    .RmDir = ::rmdir,
    .ChMod = ::chmod,
    .UTimes = ::utimes,
    .Access = ::access,
    .ReadLink = ::readlink,
    .SymLink = ::symlink,
    .ScanDir = ::scandir,
    .ChDir = ::chdir,
    .GetCwd = ::getcwd,
    .OpenAt = RealOpenAt,
    .FStatAt = RealFStatAt,
    .UnlinkAt = ::unlinkat,
    .ScanDirAt = ::scandirat,
};

}  // namespace

// Made on the first file call, which may come from a static constructor.
FileSystemCalls& FileSystemCalls::The() {
    static ProcessWide<FileSystemCalls> calls{cRealCalls};
    return *calls;
}

// Not affected by entries replaced in The, so a replacement can forward here without calling
// itself.
const FileSystemCalls& FileSystemCalls::Real() { return cRealCalls; }
