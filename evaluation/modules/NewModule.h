// NewModule: stages a downloaded inspector module file. The file is a
// compressed container holding one MIME message whose base64 body is a
// second compressed container holding the library; the library is written to
// the stage directory under the message's "module-name". The name must be a
// single path component (not empty, ".", "..", and without '/' or NUL, and
// short enough that it was not cut); any other name is refused
// (UnsafeModuleName). The staged file is replaced in one rename, so a failure
// leaves an earlier staged file of that name whole. Main thread.
#pragma once

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/strings/FileLocation.h"

// A module file's "module-name" is not one plain file name.
ZIV_EXCEPTION_CLASS(UnsafeModuleName, DebuggableException);

// The most plain bytes a module container may unpack to; inspector libraries
// are a few megabytes, this only keeps a bad download from filling the disk.
inline constexpr uint64_t cMaxModuleBytes = 512ull << 20;

// True when the staging succeeded; false when the download is bad or a file
// fails (any DebuggableException), after which the temporary file is gone.
// An allocation failure is no failed staging and passes to the caller.
bool NewModule(const FileLocation& source, const FileLocation& stageDirectory, const FileLocation& temporaryFile);

// Throws UnsafeModuleName unless name is one plain path component.
void CheckModuleName(ConstData name);
