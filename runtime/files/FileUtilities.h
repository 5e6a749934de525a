// Whole-file operations: delete, copy and move (each also in a forcing form),
// directory creation and removal, the guarded removal of a tree inside the
// data directory, disk usage, read-only marks, fresh temporary names beside a
// location, and the confinement of an untrusted relative path below a
// directory. Static functions; failures of system calls are the classes of
// FileUtilities::ThrowError. Recursive work never follows symbolic links.
// Nothing is retried or rolled back. Every thread (the name counter is atomic).
#pragma once

#include <cstdint>

#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"
#include "runtime/files/FileReplacement.h"

struct FileUtilities {
    // The general map of the file layer (as FileReadingPath::ThrowError).
    static void ThrowError(int error);

    // Removes the directory entry. Empty path: FileNotFoundError.
    static void DeleteFile(const FileLocation& location);
    // Makes sure nothing is at the location: a regular file is deleted, a
    // symbolic link removed as a link (whatever it points to), an empty
    // directory removed (a directory with entries fails through ThrowError);
    // anything else is left alone; nothing there: nothing done.
    static void ForceNonexistence(const FileLocation& location);
    // Removes an empty directory. Empty path: DirectoryNotFoundError; nothing
    // there: FileItemError; not a directory: DirectoryNotFoundError.
    static void DeleteDirectory(const FileLocation& location);
    // Creates a directory, mode 0777 less the file-creation mask. Empty path:
    // DirectoryNotFoundError; anything already there: FileExistsError; a
    // missing parent: FileNotFoundError.
    static void CreateDirectory(const FileLocation& location);
    static void CreateDirectoryAllUserAccess(const FileLocation& location) { CreateDirectory(location); }
    // An existing directory: nothing; an existing non-directory or an empty
    // path: DirectoryNotFoundError; otherwise creates it (parents are not
    // created: a missing parent gives FileNotFoundError).
    static void ForceDirectoryExistence(const FileLocation& location);
    // The directory and every missing directory above it, each as
    // ForceDirectoryExistence makes it; with a stop directory given, nothing
    // at or above it is looked at or made (it is taken to exist).
    static void ForceDirectoryTreeExistence(const FileLocation& location, const FileLocation& stop = FileLocation());
    // Removes a whole tree that lies inside the data directory. At every level
    // DirectoryNotFoundError when the path is empty, contains "..", or does not
    // contain dataName (ignoring ASCII case; null stands for "__ZIVData"); a
    // missing location returns quietly; a location that is not a directory
    // (a symbolic link included): DirectoryNotFoundError. Links inside the
    // tree are removed as links, never entered. The tree is walked by
    // directory descriptors (TreeRemoval), so it may be one others can write.
    static void DeleteBelowDataDirectoryTree(const FileLocation& location, const char* dataName);
    // Removes what is at the location: a file or a link (as a link) as
    // ForceNonexistence does, a directory with everything in it, links inside
    // the tree removed as links and never entered. Nothing there: nothing.
    // Walked by directory descriptors as DeleteBelowDataDirectoryTree.
    static void DeleteTree(const FileLocation& location);

    // Copies a regular file (65,568-byte chunks) and gives the copy the
    // source's modification time. Missing source: FileItemError; not a
    // regular file: FileNotFoundError. CopyFile creates the target exclusively
    // (FileExistsError when it exists); ForceCopyFile creates or empties it
    // (a read-only target: FilePermissionError; a target that is the source
    // under another name, a hard or symbolic link or "d/../d/f": FileCopyError,
    // the file unchanged). A copy that fails part-way leaves the partial
    // target behind. The copy's mode is that of any new file.
    static void CopyFile(const FileLocation& from, const FileLocation& to);
    static void ForceCopyFile(const FileLocation& from, const FileLocation& to);
    // Renames a regular file; across file systems (EXDEV) it copies, flushes
    // and deletes the source. The copy keeps the source's mode and owner (a
    // mover who may not give the file away owns it, without set-ID bits) and
    // nobody else can open it before it has them. Empty path: FileMoveError; missing source:
    // FileItemError; not a regular file: FileNotFoundError; anything at the
    // target: FileExistsError.
    static void MoveFile(const FileLocation& from, const FileLocation& to);
    // Moves the file over the target in one rename, so the target is at every
    // moment either the old or the new file; the source's data is flushed
    // first. Across file systems the target is replaced by a copy through
    // FileReplacement (beside the target, flushed, renamed over it), with the
    // source's mode, owner and modification time, then the source deleted; a
    // failed copy leaves the target and the source as they were. Missing, empty or
    // non-regular source: FileNotFoundError; empty target path: FileMoveError;
    // a target that exists and is not a regular file: DirectoryFoundError.
    // Deferred leaves out the source's own flush, for a mover of many files
    // that made them all durable (FlushFileData of each) before the first
    // rename (the copy across file systems is flushed either way).
    static void ForceMoveFile(const FileLocation& from, const FileLocation& to,
                              FileReplacementFlush flush = FileReplacementFlush::Now);

    // The lengths of the regular files directly in the directory, in KiB
    // (truncated); 0 for an empty path or a missing directory.
    // FileTooLargeError when the sum does not fit 32 bits.
    static uint32_t DiskUsage(const FileLocation& directory);
    // readOnly clears the three write bits; otherwise they are set and then
    // every bit of the file-creation mask is cleared. Returns readOnly; an
    // empty path returns false and changes nothing.
    static bool SetFileReadOnly(const FileLocation& location, bool readOnly);
    // The location of the text before the last '/' ("/a/b" gives "/a"; "/a"
    // and a text without '/' give the empty location).
    static FileLocation DirectoryName(const FileLocation& location);
    // A location nothing occupies yet, "__a_big" and a process-wide counter,
    // in near itself when it is a directory, else in near's directory.
    // Nothing is created.
    static FileLocation LocationForTemporaryFile(const FileLocation& near);
    // True when neither exists; false when one exists or lengths differ;
    // otherwise the bytes are compared.
    static bool SameFileContent(const FileLocation& a, const FileLocation& b);

    // Forces everything written to the file system holding the location (a
    // file or a directory) to the disk: the one flush after a batch of
    // deferred replacements. Failures of opening and flushing map through
    // ThrowError.
    static void FlushFileSystem(const FileLocation& location);
    // Forces one file's data (and its length) to the disk, waiting for
    // nothing else the file system holds dirty: the flush of each file of
    // a batch of deferred moves, before the first of them is renamed.
    // Failures of opening and flushing map through ThrowError.
    static void FlushFileData(const FileLocation& location);

    // The process's file-creation mask, read without changing it.
    static mode_t FileCreationMask();
    // Sets the process's file-creation mask (umask), for a program's start-up
    // while it has one thread: the mask is the whole process's, and a thread
    // creating files meanwhile would get the old one.
    static void SetFileCreationMask(mode_t mask);
};

void DeleteFile(const FileLocation& location);
void DeleteBelowDataDirectoryTree(const FileLocation& location, const char* dataName);
void ForceNonexistence(const FileLocation& location);
void CopyFile(const FileLocation& from, const FileLocation& to);
void ForceCopyFile(const FileLocation& from, const FileLocation& to);
void MoveFile(const FileLocation& from, const FileLocation& to);
void ForceMoveFile(const FileLocation& from, const FileLocation& to);
void DeleteDirectory(const FileLocation& location);
void CreateDirectory(const FileLocation& location);
void ForceDirectoryExistence(const FileLocation& location);
uint32_t DiskUsage(const FileLocation& directory);
bool SetFileReadOnly(const FileLocation& location, bool readOnly);
FileLocation DirectoryName(const FileLocation& location);

// The location of an untrusted relative path resolved below base so that it
// can never leave base: '/' and '\' separate components; ".", empty
// components and ".." that have nothing left of them to cancel vanish; ".."
// cancels the component to its left, never one of base. Under "/s",
// "../../etc/x" and "/etc/x" give "/s/etc/x", "a\b" gives "/s/a/b".
FileLocation MakeSafeSubLocation(const FileLocation& base, const char* relative);
FileLocation MakeSafeSubLocation(const FileLocation& base, const Stringy& relative);
