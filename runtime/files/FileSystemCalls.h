// The system calls of the file layer, reached through one process-wide table
// of function pointers. Production code never calls open, pread, rename, ...
// directly; it calls FileSystemCalls::The().Open(...), so that tests can make
// any call fail with a chosen error number, write short, or be interrupted,
// and watch the real error paths. The table holds the real calls unless a
// test replaced an entry; replace entries only while no other thread uses
// the file layer, and restore them with a FileSystemCallsOverride guard.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>

struct FileSystemCalls {
    int (*Open)(const char* path, int flags, mode_t mode);
    int (*Close)(int fd);
    ssize_t (*PRead)(int fd, void* buffer, size_t count, off_t offset);
    ssize_t (*PWrite)(int fd, const void* buffer, size_t count, off_t offset);
    // write at the file's position (with O_APPEND: at its end).
    ssize_t (*Write)(int fd, const void* buffer, size_t count);
    off_t (*LSeek)(int fd, off_t offset, int whence);
    int (*FSync)(int fd);
    // Flushes fd's data and what reading it back needs (its length), not
    // its other attributes.
    int (*FDataSync)(int fd);
    // Flushes the whole file system holding fd's file.
    int (*SyncFS)(int fd);
    int (*FTruncate)(int fd, off_t length);
    int (*FStat)(int fd, struct stat* status);
    int (*FChMod)(int fd, mode_t mode);
    int (*FChOwn)(int fd, uid_t owner, gid_t group);
    int (*Stat)(const char* path, struct stat* status);
    int (*LStat)(const char* path, struct stat* status);
    // fcntl with an integer argument (F_GETFD, F_SETFD, F_GETFL, F_SETFL).
    int (*Fcntl)(int fd, int command, long argument);
    // fcntl with a record-lock argument (F_GETLK, F_SETLK, F_SETLKW).
    int (*FcntlLock)(int fd, int command, struct flock* lock);
    int (*Rename)(const char* from, const char* to);
    int (*Unlink)(const char* path);
    int (*MkDir)(const char* path, mode_t mode);
    int (*RmDir)(const char* path);
    int (*ChMod)(const char* path, mode_t mode);
    int (*UTimes)(const char* path, const struct timeval times[2]);
    int (*Access)(const char* path, int mode);
    ssize_t (*ReadLink)(const char* path, char* buffer, size_t size);
    int (*SymLink)(const char* target, const char* path);
    int (*ScanDir)(const char* directory, struct dirent*** list, int (*filter)(const struct dirent*),
                   int (*compare)(const struct dirent**, const struct dirent**));
    int (*ChDir)(const char* path);
    char* (*GetCwd)(char* buffer, size_t size);
    // The calls relative to an open directory, by which tree removal never
    // resolves a path somebody else may change (see TreeRemoval.h).
    int (*OpenAt)(int directory, const char* name, int flags, mode_t mode);
    int (*FStatAt)(int directory, const char* name, struct stat* status, int flags);
    int (*UnlinkAt)(int directory, const char* name, int flags);
    // scandirat: the entries of name opened relative to directory ("." for
    // the directory itself).
    int (*ScanDirAt)(int directory, const char* name, struct dirent*** list, int (*filter)(const struct dirent*),
                     int (*compare)(const struct dirent**, const struct dirent**));

    // The table the file layer calls; modifiable by tests.
    static FileSystemCalls& The();
    // The real system calls.
    static const FileSystemCalls& Real();
};

// Scope guard for tests: remembers the whole table and puts it back when it
// goes, so a test that replaced entries cannot leak them into the next one.
class FileSystemCallsOverride {
public:
    FileSystemCallsOverride() : m_saved(FileSystemCalls::The()) {}
    ~FileSystemCallsOverride() { FileSystemCalls::The() = m_saved; }
    FileSystemCallsOverride(const FileSystemCallsOverride&) = delete;
    FileSystemCallsOverride& operator=(const FileSystemCallsOverride&) = delete;

    FileSystemCalls& Calls() { return FileSystemCalls::The(); }

private:
    FileSystemCalls m_saved;
};
