// The stored form of a Stringy in the agent's own data files: "[", the stored
// size L (length + 1) as 4 bytes big-endian, "]", then the text and its NUL.
// A 1022-character string is a 1029-byte record. Stateless.
#pragma once

#include <cstdint>

#include "foundation/streams/DataWriter.h"
#include "foundation/strings/Stringy.h"
#include "runtime/files/FileReader.h"

// Writes one record (a string without a buffer as L = 1 and one NUL).
// FormatError, and nothing written, when L would be cMaxStoredStringLength
// or more; file errors of the writer pass on.
void WriteStringy(const Stringy& text, DataWriter& writer);
// Reads one record: FormatError for a wrong bracket or L of
// cMaxStoredStringLength or more; EndOfFileError when the file ends inside
// the record. The string is changed only when the whole record was read;
// L of 0 or 1 gives the bufferless empty string.
void ReadStringy(Stringy& text, FileReader& reader);
