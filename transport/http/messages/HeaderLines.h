// Reading one header out of a reply's header block (a NUL-terminated text of
// CR LF lines): a header counts only where its name stands at the block's
// start or right after a CR or LF, so a name inside another header's value
// is never taken for it. Any thread; nothing is kept.
#pragma once

#include "foundation/strings/Stringy.h"

// The first occurrence of name at a line start; null when there is none (or
// either is null or name is empty).
const char* FindHeaderAtLineStart(const char* block, const char* name);
// Where the header's value begins: after name and the blanks and tabs that
// follow it; null when the header does not occur.
const char* HeaderValueAtLineStart(const char* block, const char* name);
// The text from value up to the first CR, LF or the block's end.
Stringy TextUpToLineEnd(const char* value);
