// The portable layer's directory helpers: the working directory, named files
// in a directory, recursive emptying, removal and copying of directories, and
// random unused names. Recursive work judges each entry by its own status and
// never follows a symbolic link. Static functions; the working directory is
// the whole process's, for every thread.
#pragma once

#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"

struct FileUtilitiesPL {
    // Changes the working directory; true on success.
    static bool SetCurrentDirectory(const FileLocation& directory);
    // The working directory; the empty location when it cannot be read.
    static FileLocation GetCurrentDirectory();
    static FileLocation GetParentDirectory(const FileLocation& location);
    // A name beginning with '/' unchanged; any other after the directory's
    // path and a '/'.
    static FileLocation GetNamedFileAtLocation(const Stringy& name, const FileLocation& directory);

    // Removes every entry of the directory, recursively; the directory stays.
    // A symbolic link is removed as a link, never entered, the directory
    // given included (DirectoryNotFoundError; so is any other non-directory);
    // nothing there: nothing. Walked by directory descriptors (TreeRemoval).
    // Fails part-way with the error of the entry that could not go.
    static void MakeDirectoryEmpty(const FileLocation& directory);
    // MakeDirectoryEmpty, then FileUtilities::DeleteDirectory.
    static void RecursivelyDeleteDirectory(const FileLocation& directory);
    // Copies the entries of from into the existing directory to: directories
    // are created (an existing one: FileExistsError) and filled the same way,
    // symbolic links are made again as links with the same text (what they
    // point to is neither read nor copied), other entries are copied with
    // CopyFile (an existing target: FileExistsError).
    static void RecursivelyCopyDirectoryContents(const FileLocation& from, const FileLocation& to);
    // Moves the file (MoveFile) to an unused random name in the directory;
    // FileIOError when the directory does not exist.
    static void MoveToUnusedLocationInDirectory(const FileLocation& file, const FileLocation& directory);
    // "tmp" and 8 random capital letters, a name nothing in the directory
    // has; nothing is created.
    static FileLocation GetTemporaryFileLocation(const FileLocation& directory);
    // The location exists and is a directory (links followed).
    static bool IsDirectory(const FileLocation& location);
};
