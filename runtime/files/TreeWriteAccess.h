// The repair of a tree that a run with a looser file-creation mask left open
// to others: the write bits of group and others (022) are taken off every
// directory and regular file of the tree that the process's user owns, the
// root included. What somebody else owns is neither changed nor entered (a
// user's own folder stays as its user made it); links are never followed
// and, like every other kind of entry, keep their bits. The tree is walked by
// directory descriptors as TreeRemoval walks it, and each entry is opened
// without following a link and changed through its own descriptor (fchmod),
// so an entry swapped for a link meanwhile is never what is changed.
// Directories deeper than TreeRemoval::cMaxTreeRemovalDepth are not entered.
// An entry that cannot be opened or changed is passed over (the next start
// tries again); nothing throws. Static; every thread.
#pragma once

#include "foundation/strings/FileLocation.h"

struct TreeWriteAccess {
    // The number of entries changed; 0 when the root is no directory (a link
    // to one included) or cannot be opened.
    static unsigned RemoveOthersWriteAccess(const FileLocation& root);
};
