// ResultsDiffer: whether new results held in a MemoryFile differ from a
// results file on disk. No new results and no (or an empty) final file are
// equal; otherwise they differ when the final file is missing (or cannot be
// opened), the lengths differ, or any 1024-byte chunk differs. Reads the
// MemoryFile from its start (leaving its position at the end of what was
// compared). Read errors after the final file was opened pass on. Main
// thread.
#pragma once

#include "evaluation/questions/MemoryFile.h"
#include "foundation/strings/FileLocation.h"

bool ResultsDiffer(MemoryFile& results, const FileLocation& finalResults);
