// Failures of the compressed container "##SC001" (zlib failures are the
// foundation's ZlibError and ZlibInitError; file failures the file layer's).
#pragma once

#include "foundation/errors/DebuggableException.h"

// The first 8 bytes are not the container's signature.
ZIV_EXCEPTION_CLASS(FileStartingBytesNotRecognized, DebuggableException);
// The container holds more plain bytes than the reader's byte limit.
ZIV_EXCEPTION_CLASS(UntrustedByteLimitExceeded, DebuggableException);
