#include "runtime/files/FileReplacement.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "foundation/strings/PathParts.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/files/FileWriter.h"
#include "runtime/files/FileWritingPath.h"

namespace {

constexpr int cTemporaryFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
constexpr mode_t cPermissionBits = 07777;

// Makes a finished rename durable. A directory that cannot be flushed does
// not fail the replacement: the file itself is already on the disk.
void FlushDirectoryOf(const FileLocation& file) {
    FileSystemCalls& calls = FileSystemCalls::The();
    std::string directory = SplitAtLastSlash(file.FullPathName()).DirectoryToOpen();
    FileDescriptor fd(calls.Open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (!fd.IsOpen()) return;
    calls.FSync(fd.Get());
}

}  // namespace

FileReplacement::~FileReplacement() { Abandon(); }

int FileReplacement::TakeModeAndOwner(int fd, const struct stat& model) {
    // Not knowing the file's bits, set them whatever they are.
    return TakeModeAndOwner(fd, model, geteuid(), getegid(), std::nullopt);
}

int FileReplacement::TakeModeAndOwner(int fd, const struct stat& model, const struct stat& current) {
    return TakeModeAndOwner(fd, model, current.st_uid, current.st_gid, current.st_mode & cPermissionBits);
}

int FileReplacement::TakeModeAndOwner(int fd, const struct stat& model, uid_t owner, gid_t group,
                                      std::optional<mode_t> currentMode) {
    FileSystemCalls& calls = FileSystemCalls::The();
    mode_t mode = model.st_mode & cPermissionBits;
    const bool ownerKept = model.st_uid == owner;
    const bool groupKept = model.st_gid == group;
    bool ownerChanged = false;
    if (!ownerKept || !groupKept) {
        if (calls.FChOwn(fd, model.st_uid, model.st_gid) == 0) {
            ownerChanged = true;
        } else {
            if (errno != EPERM) return errno;
            // Not allowed to give the file away: it stays ours, without the
            // set-user-ID bit that would lend our rights where the model lent
            // its owner's; the group is still kept where we are a member of it.
            if (!ownerKept) mode &= ~S_ISUID;
            if (!groupKept) {
                if (calls.FChOwn(fd, static_cast<uid_t>(-1), model.st_gid) == 0) {
                    ownerChanged = true;
                } else {
                    if (errno != EPERM) return errno;
                    mode &= ~S_ISGID;
                }
            }
        }
    }
    // After the owner: a change of owner may clear the set-id bits. Bits
    // already right are left alone.
    if (!ownerChanged && currentMode == mode) return 0;
    if (calls.FChMod(fd, mode) != 0) return errno;
    return 0;
}

void FileReplacement::Open(const FileLocation& target, const FileLocation& temporary,
                           const FileReplacementPermissions& permissions) {
    FileSystemCalls& calls = FileSystemCalls::The();
    struct stat current;
    const struct stat* model = permissions.model;
    if (!model && calls.Stat(target.FullPathName(), &current) == 0) model = &current;
    // A file that takes a model's bits is private until it has them, so
    // nobody can open it while it is more open than the file it replaces.
    constexpr mode_t cPrivateMode = 0600;
    int fd = calls.Open(temporary.FullPathName(), cTemporaryFlags, model ? cPrivateMode : permissions.newFileMode);
    if (fd < 0) FileWritingPath::ThrowError(errno);
    m_file.Reset(fd);
    m_target = target;
    m_temporary = temporary;
    m_position = 0;
    if (!model) return;
    // What the file came out as (the file-creation mask, a set-group-ID
    // directory) decides what is left to change.
    struct stat created;
    if (calls.FStat(fd, &created) != 0) Fail(errno);
    int error = TakeModeAndOwner(fd, *model, created);
    if (error != 0) Fail(error);
}

void FileReplacement::Begin(const FileLocation& target, const FileLocation& temporary,
                            const FileReplacementPermissions& permissions) {
    Abandon();
    try {
        Open(target, temporary, permissions);
        return;
    } catch (const FileExistsError&) {
    }
    // Nothing else writes the fixed name, so what is there is what a
    // replacement that died left behind, ours to remove; what cannot be
    // removed makes the second exclusive creation fail.
    FileSystemCalls::The().Unlink(temporary.FullPathName());
    Open(target, temporary, permissions);
}

void FileReplacement::BeginBeside(const FileLocation& target, const FileLocation& temporaryBase,
                                  const FileReplacementPermissions& permissions) {
    Abandon();
    constexpr int cAttempts = 5;
    for (int attempt = 1;; ++attempt) {
        try {
            Open(target, FileUtilities::LocationForTemporaryFile(temporaryBase), permissions);
            return;
        } catch (const FileExistsError&) {
            if (attempt == cAttempts) throw;
        }
    }
}

FileReplacement& FileReplacement::operator<<(ConstData bytes) {
    if (!IsUnderWay()) throw FileNotOpenError();
    FileSystemCalls& calls = FileSystemCalls::The();
    const byte* next = bytes.Start();
    size_t left = bytes.Length();
    while (left > 0) {
        ssize_t written = calls.PWrite(m_file.Get(), next, left, static_cast<off_t>(m_position));
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) {
            int error = errno;
            Abandon();
            FileWriter::ThrowError(error);
        }
        if (written == 0) {
            Abandon();
            FileWriter::ThrowError(ENOSPC);
        }
        next += written;
        left -= static_cast<size_t>(written);
        m_position += static_cast<uint64_t>(written);
    }
    return *this;
}

struct stat FileReplacement::Commit(FileReplacementFlush flush) {
    if (!IsUnderWay()) throw FileNotOpenError();
    FileSystemCalls& calls = FileSystemCalls::The();
    struct stat written;
    const bool now = flush == FileReplacementFlush::Now;
    if (now && calls.FSync(m_file.Get()) != 0) Fail(errno);
    if (calls.FStat(m_file.Get(), &written) != 0) Fail(errno);
    if (m_file.Close() != 0) Fail(errno);
    if (calls.Rename(m_temporary.FullPathName(), m_target.FullPathName()) != 0) Fail(errno);
    // The name is free again: a later replacement may already use it.
    m_temporary = FileLocation();
    if (now) FlushDirectoryOf(m_target);
    return written;
}

void FileReplacement::Abandon() {
    if (!IsUnderWay()) return;
    m_file.Reset();
    FileSystemCalls::The().Unlink(m_temporary.FullPathName());
    m_temporary = FileLocation();
}

void FileReplacement::Fail(int error) {
    // The temporary file exists from the exclusive creation on, even once
    // closed, until the rename takes it.
    m_file.Reset();
    FileSystemCalls::The().Unlink(m_temporary.FullPathName());
    m_temporary = FileLocation();
    FileWritingPath::ThrowError(error);
    // A call that failed without an error number.
    throw FileIOError();
}

struct stat FileReplacement::ReplaceWith(const FileLocation& target, const FileLocation& temporary,
                                         ConstData content, const FileReplacementPermissions& permissions) {
    FileReplacement replacement;
    replacement.Begin(target, temporary, permissions);
    replacement << content;
    return replacement.Commit();
}
