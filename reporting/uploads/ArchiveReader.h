// Reading the archive stream written by ArchiveWriter into a destination
// folder. Archives come from relays, so names are untrusted: a name that
// would lead out of the destination (an absolute path, a ".." component) or
// that holds a zero byte is refused, and each file is written beside its
// place and moved in only when complete. Files extracted before an error stay;
// the one being written is not put in place. Any thread, one call at a time
// per destination.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/streams/DataReader.h"
#include "foundation/strings/FileLocation.h"

// Reads records until the end mark and makes the folders and files they
// describe below the destination, which must exist. FormatError for a wrong
// record mark, an empty time text, a folder with content, a name holding a
// zero byte, an empty name with content, and a name that leaves the
// destination; NoMoreData (or the reader's own error) for a stream that ends
// inside a record; file errors pass out. A time text that cannot be parsed or
// set leaves the file with the time of its writing.
void ReadArchive(DataReader& reader, const FileLocation& destination);

// Opens the archive file as a compressed container and reads it as
// ReadArchive does. A byteLimit of 0 means no limit on the inflated bytes;
// otherwise past it UntrustedByteLimitExceeded. FileStartingBytesNotRecognized
// for a file that is no container, ZlibError for corrupt data.
void ArchiveReader(const FileLocation& archive, const FileLocation& destination, uint64_t byteLimit);

// True for the archive manager's own working files: "Index.txt",
// "Archive.dat", "Index.tmp" (in any case) and any name beginning with '_'.
bool ArchivedReservedName(ConstData name);
