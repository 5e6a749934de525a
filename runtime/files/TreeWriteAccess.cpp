#include "runtime/files/TreeWriteAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "runtime/files/DirectoryListing.h"
#include "runtime/files/FileDescriptor.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/files/TreeRemoval.h"

namespace {

constexpr mode_t cOthersWrite = S_IWGRP | S_IWOTH;
constexpr mode_t cPermissionBits = 07777;
// Never through a link; a regular file opened only to be changed, so no
// blocking open and no controlling terminal.
constexpr int cEntryOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

FileSystemCalls& Calls() { return FileSystemCalls::The(); }

bool IsChangedKind(mode_t mode) { return S_ISREG(mode) || S_ISDIR(mode); }

class OthersWriteRemoval {
public:
    explicit OthersWriteRemoval(uid_t owner) : m_owner(owner) {}

    unsigned Changed() const { return m_changed; }

    // The open entry, whose status is opened: its bits changed when it is
    // ours and open to others; a directory of ours then walked.
    void Visit(int fd, const struct stat& opened, unsigned depth) {
        if (!IsChangedKind(opened.st_mode) || opened.st_uid != m_owner) return;
        if ((opened.st_mode & cOthersWrite) != 0 &&
            Calls().FChMod(fd, opened.st_mode & cPermissionBits & ~cOthersWrite) == 0) {
            ++m_changed;
        }
        if (S_ISDIR(opened.st_mode) && depth < TreeRemoval::cMaxTreeRemovalDepth) Walk(fd, depth + 1);
    }

private:
    void Walk(int directory, unsigned depth) {
        for (const std::string& name : ListDirectoryNames(directory)) {
            struct stat status;
            if (Calls().FStatAt(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (!IsChangedKind(status.st_mode) || status.st_uid != m_owner) continue;
            // A closed file needs no opening; a directory is walked either way.
            if (S_ISREG(status.st_mode) && (status.st_mode & cOthersWrite) == 0) continue;
            const int flags = cEntryOpenFlags | (S_ISDIR(status.st_mode) ? O_DIRECTORY : 0);
            FileDescriptor entry(Calls().OpenAt(directory, name.c_str(), flags, 0));
            if (!entry.IsOpen()) continue;
            // Judged again as what was opened: it may have been swapped since.
            struct stat opened;
            if (Calls().FStat(entry.Get(), &opened) != 0) continue;
            Visit(entry.Get(), opened, depth);
        }
    }

    uid_t m_owner;
    unsigned m_changed = 0;
};

}  // namespace

unsigned TreeWriteAccess::RemoveOthersWriteAccess(const FileLocation& root) {
    FileDescriptor directory(
        Calls().Open(root.FullPathName(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0));
    if (!directory.IsOpen()) return 0;
    struct stat opened;
    if (Calls().FStat(directory.Get(), &opened) != 0) return 0;
    OthersWriteRemoval removal(geteuid());
    removal.Visit(directory.Get(), opened, 0);
    return removal.Changed();
}
