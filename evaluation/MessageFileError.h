// MessageFileError: a content file, or the notations kept for it, could not
// be read or written; the content index treats the file as problematic.
// Thrown on the main thread.
#pragma once

#include "foundation/errors/DebuggableException.h"

ZIV_EXCEPTION_CLASS(MessageFileError, DebuggableException);
