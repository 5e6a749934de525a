// A file's name without its last extension: "/d/name.tar.gz" gives "name.tar",
// "/d/.profile" gives "", "/d.x/name" gives "name". Stateless.
#pragma once

#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"

struct SimpleName {
    static Stringy Make(const FileLocation& location);
    // The same on a text; a null string counts as empty.
    static Stringy Make(const Stringy& text);
};
