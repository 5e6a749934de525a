// Whether a file name from a site file list may name a file in the site's
// directories: not empty, not "." or "..", and without '/', NUL or other
// control bytes (0x00 to 0x1F, 0x7F), both as given and, for a difference
// entry, after its "__dif_" prefix is taken off. A name that fails would
// stand for the stage directory itself, climb out of the site's folder, or
// carry line breaks into logs and file names. Pure; any thread.
#pragma once

#include "foundation/bytes/ConstData.h"

// The prefix of the names of difference entries.
ConstData DifferenceEntryPrefix();

bool IsAcceptableEntryName(ConstData name);
