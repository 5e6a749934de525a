// DispatchErrors: the transfer status that stands for the exception being
// handled, for callers that end an operation on any exception. Call only
// inside a catch block.
#pragma once

#include "transport/http/TransportStatus.h"

struct DispatchErrors {
    // Rethrows the exception being handled: FileIOError and FormatError give
    // code 15, DeferredAction passes on unchanged, anything else code 3.
    static TransportStatus Gather();
};
