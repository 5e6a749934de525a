// The one removal of directory trees in the file layer, relative to directory
// descriptors. Only the path up to the tree's root is resolved by name, once,
// as the caller gave it; the root is opened from its parent's descriptor, and
// every directory below from the descriptor of the one holding it, each with
// O_NOFOLLOW | O_DIRECTORY. Each is listed through its descriptor and its
// entries are removed with unlinkat on that descriptor. So when somebody who
// can write a directory of the tree renames a subfolder away and puts a
// symbolic link in its place between the listing and the removal, the names
// listed are removed in the directory that was listed, wherever it went, and
// the link is removed as a link: nothing outside the tree is ever reached.
// A tree deeper than cMaxTreeRemovalDepth levels is refused part-way
// (DirectoryNotFoundError): one descriptor is held per level, and a tree
// others can write must not exhaust the process's descriptors. Entries that
// vanish since the listing are skipped; nothing is retried or put back. A
// location whose last part is "." or "..", or that is "/", names nothing its
// parent could remove: DirectoryNotFoundError, nothing touched.
// Static functions; every thread (nothing shared but the call table).
#pragma once

#include "foundation/strings/FileLocation.h"

struct TreeRemoval {
    // Levels of directories below the root a removal enters. The trees the
    // agent removes are a few levels deep; a deeper one is somebody's doing.
    static constexpr unsigned cMaxTreeRemovalDepth = 256;

    // FileUtilities::DeleteBelowDataDirectoryTree: the tree and the root
    // itself. At every level DirectoryNotFoundError when the path (the
    // root's, then the root's joined with "/" and the names below) is empty,
    // contains "..", or does not contain dataName (ASCII case ignored): the
    // check is made for each directory (and each entry that is neither a
    // file nor a link) before it is entered. A missing root returns quietly;
    // a root or an entry below that is neither a directory, a regular file
    // nor a link, a link as the root included: DirectoryNotFoundError.
    // dataName must not be null.
    static void RemoveDataTree(const FileLocation& location, const char* dataName);
    // FileUtilities::DeleteTree: a file or a link at the location is removed
    // (a link as a link), a directory with everything in it; an entry that
    // is none of these is left alone, so the directory holding it stays and
    // fails (through FileUtilities::ThrowError). Nothing there: nothing.
    static void RemoveTree(const FileLocation& location);
    // FileUtilitiesPL::MakeDirectoryEmpty: every entry of the directory goes
    // as RemoveTree removes it; the directory stays. Nothing there: nothing;
    // a root that is not a directory (a link to one included, which is never
    // entered): DirectoryNotFoundError.
    static void EmptyDirectory(const FileLocation& directory);
};
