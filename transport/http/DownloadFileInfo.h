// DownloadFileInfo: one file of an action's download list, as far as the
// resumable download handler reads it: the expected SHA-1 text (the part
// after "sha1:", white space stripped; empty when the action says "null")
// and the expected size text (after "size:"; empty when absent or
// "size:null"). A plain value; one thread at a time.
#pragma once

#include "foundation/strings/Stringy.h"

struct DownloadFileInfo {
    Stringy hashValue;
    Stringy sizeText;
};
