// The names that may reach the configuration file. Setting names and
// subsection names become the last components of section lines
// ("[...\Client\<name>]"), and value names start key lines, neither escaped;
// names come from action commands, so a name holding a line break or a "]"
// could end the section line early and inject sections and keys of its own
// (a new library path, say). The setting API refuses such names with
// InvalidSettingName; the registry layer refuses to write such paths.
// Pure functions; any thread.
#pragma once

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"

// A setting or subsection name the configuration file cannot hold safely.
ZIV_EXCEPTION_CLASS(InvalidSettingName, DebuggableException);

// A setting or subsection name is refused when it holds CR, LF, NUL, "]" or
// ":" (the table separates a section from its key names at the first ':', so
// a section whose name holds one would be dropped at the next save), or
// begins with ";", "#" or "[" (a comment or section line when it heads a line).
bool IsSafeSettingName(ConstData name);
// Throws InvalidSettingName when IsSafeSettingName is false.
void CheckSettingName(ConstData name);

// A section path may be written when it is not empty and holds no CR, LF,
// NUL, "]" or ":".
bool IsSafeSectionPath(ConstData path);
// A value name may be written when it is not empty, holds no CR, LF, NUL or
// "=", does not begin with ";", "#", "[" or white space and does not end in
// white space (the reader strips it).
bool IsSafeValueName(ConstData name);
