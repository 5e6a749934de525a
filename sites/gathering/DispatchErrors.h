// DispatchErrors: the transfer status that stands for the exception being
// handled, for callers that end an operation on any of the project's
// exceptions. Call only inside a catch block of DebuggableException (or a
// class derived from it); anything else passes on.
#pragma once

#include "transport/http/TransportStatus.h"

struct DispatchErrors {
    // Rethrows the exception being handled: FileIOError and FormatError give
    // code 15, DeferredAction passes on unchanged, any other DebuggableException code 3.
    static TransportStatus Gather();
};
