// The one way a file that others read is replaced: its path names, at every
// moment and across a crash, either the old file or the new one whole. The
// new content goes to a temporary file beside the target, created
// exclusively without following a link (private, 0600, when it is to take
// another file's bits) and given the permission bits and owner of the file
// it replaces (or a stated default mode) before any byte is written; Commit flushes it to the disk, renames it over the target and
// flushes the directory. A replacement that fails at any step, or is
// abandoned, removes the temporary file and leaves the old file whole.
// Every system call goes through FileSystemCalls, so each step can be made to
// fail. Owns its temporary file; one thread at a time.
//
//   FileReplacement replacement;
//   replacement.Begin(target, temporary);   // or BeginBeside(target, target)
//   replacement << BigEndian<4>(version) << text;
//   replacement.Commit();
#pragma once

#include <sys/stat.h>

#include <optional>

#include "foundation/bytes/ConstData.h"
#include "foundation/streams/DataWriter.h"
#include "foundation/strings/FileLocation.h"
#include "runtime/files/FileDescriptor.h"

// Whose permission bits and owner the new file takes.
struct FileReplacementPermissions {
    // The status of the file to take them from; null: the file now at the
    // target (links followed), and when there is none, newFileMode.
    const struct stat* model = nullptr;
    // The mode of a file that has nothing to take its bits from, less the
    // file-creation mask (open applies it). 0666 is what every other new
    // file of the file layer gets.
    mode_t newFileMode = 0666;
};

// When a committed replacement reaches the disk: Now, the file flushed before
// the rename and its directory after it; or Deferred, left to its writer,
// who makes a whole batch of files durable before renaming any of them (a
// flush of each file, FileUtilities::FlushFileData, or one of the whole file
// system, FileUtilities::FlushFileSystem), since a flush between renames
// costs a batch more than its writing. Either way the name changes in one rename, so no
// reader ever sees part of the new file; only a crash before the writer's
// flush may lose a deferred one.
enum class FileReplacementFlush { Now, Deferred };

class FileReplacement : public DataWriter {
public:
    FileReplacement() = default;
    // Abandons a replacement still under way; nothing throws.
    ~FileReplacement() override;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Begins replacing target through the temporary file at temporary (a
    // fixed name beside the target, such as target + ".tmp"). The name is
    // created exclusively (O_CREAT | O_EXCL | O_NOFOLLOW), so nothing is ever
    // written through a planted link; a file already there is what a
    // replacement that died left behind, and is removed before the creation
    // is tried once more. A
    // replacement still under way is abandoned first. Failures map through
    // FileWritingPath::ThrowError (something at temporary that cannot be
    // removed gives FileExistsError); nothing stays behind.
    void Begin(const FileLocation& target, const FileLocation& temporary,
               const FileReplacementPermissions& permissions = {});
    // As Begin, with a fresh temporary name ("__a_big" and a process-wide
    // counter, FileUtilities::LocationForTemporaryFile) beside temporaryBase,
    // or in it when it is a directory. Another thread or process may take a
    // name between the look and the creation; up to five names are tried and
    // the fifth FileExistsError passes on.
    void BeginBeside(const FileLocation& target, const FileLocation& temporaryBase,
                     const FileReplacementPermissions& permissions = {});

    // Appends the bytes to the temporary file. A failure abandons the
    // replacement and throws through FileWriter::ThrowError (a write that
    // stores nothing counts as a full disk); FileNotOpenError when no
    // replacement is under way.
    FileReplacement& operator<<(ConstData bytes) override;

    // Flushes the temporary file to the disk (fsync), closes it, renames it
    // over the target and flushes the directory; returns the new file's
    // status as it was before the rename. The replacement is over afterwards
    // either way. A failure of any step up to the rename removes the
    // temporary file and throws through FileWritingPath::ThrowError, the
    // target untouched; a directory that cannot be flushed afterwards does
    // not fail the replacement (the new file is in place and on the disk).
    // FileNotOpenError when no replacement is under way. Deferred leaves out
    // both flushes.
    struct stat Commit(FileReplacementFlush flush = FileReplacementFlush::Now);
    // Closes and removes the temporary file; nothing when none is under way.
    // Never throws: the failures it meets cannot leave more behind than a
    // stray temporary file.
    void Abandon();

    bool IsUnderWay() const { return m_file.IsOpen(); }
    // The temporary file of the replacement under way; empty when none is.
    const FileLocation& Temporary() const { return m_temporary; }

    // Begin, the bytes and Commit in one call.
    static struct stat ReplaceWith(const FileLocation& target, const FileLocation& temporary, ConstData content,
                                   const FileReplacementPermissions& permissions = {});

    // Gives the open file fd the permission bits and owner of model, as a
    // rename would have kept them. The owner is only changed where it
    // differs. Where giving the file away is refused (EPERM: not running as
    // root) the file stays ours without the set-user-ID bit, keeps the
    // model's group where we are a member of it, and loses the set-group-ID
    // bit where not; its bits are never more open than the model's.
    // 0, or the error number of the call that failed.
    static int TakeModeAndOwner(int fd, const struct stat& model);
    // As above, for a file whose status is current: nothing is changed that
    // is already as the model has it.
    static int TakeModeAndOwner(int fd, const struct stat& model, const struct stat& current);

private:
    static int TakeModeAndOwner(int fd, const struct stat& model, uid_t owner, gid_t group,
                                std::optional<mode_t> currentMode);
    void Open(const FileLocation& target, const FileLocation& temporary, const FileReplacementPermissions& permissions);
    [[noreturn]] void Fail(int error);

    FileLocation m_target;
    FileLocation m_temporary;
    FileDescriptor m_file;
    uint64_t m_position = 0;
};
