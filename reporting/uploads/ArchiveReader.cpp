#include "reporting/uploads/ArchiveReader.h"

void ReadArchive(DataReader&, const FileLocation&) { throw FormatError(); }

void ArchiveReader(const FileLocation&, const FileLocation&, uint64_t) { throw FormatError(); }

bool ArchivedReservedName(ConstData) { return false; }
