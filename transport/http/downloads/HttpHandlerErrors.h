// The stop and check failures of the resumable download handler
// (HttpRestartableHandler), thrown on the download job's thread. No data;
// what() is the class name.
#pragma once

#include "foundation/errors/DebuggableException.h"

// Stops: the process is ending, the download was cancelled, or paused.
ZIV_EXCEPTION_CLASS(HttpHandlerKilled, DebuggableException);
ZIV_EXCEPTION_CLASS(HttpHandlerCANCEL, DebuggableException);
ZIV_EXCEPTION_CLASS(HttpHandlerPAUSE, DebuggableException);
// Checks of the answer and of the file.
ZIV_EXCEPTION_CLASS(HttpRestartableHashMismatch, DebuggableException);
ZIV_EXCEPTION_CLASS(HttpRestartableBadContent, DebuggableException);
ZIV_EXCEPTION_CLASS(HttpRestartableBadHttpStatus, DebuggableException);
ZIV_EXCEPTION_CLASS(HttpRestartableSizeMismatch, DebuggableException);
ZIV_EXCEPTION_CLASS(HttpRestartableBadRangeSpecifier, DebuggableException);
// The body did not end at the file's full length: the connection closed
// before the last byte, or more bytes came than the file has.
ZIV_EXCEPTION_CLASS(HttpRestartableIncompleteBody, DebuggableException);
