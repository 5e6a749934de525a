// CoercionExceptionHandler: turns the engine exception in flight after a
// failed coercion into one call per type. Used from inside a catch block:
// HandleCoercionException resets the handler, rethrows the exception inside
// its own try block and catches it by type. A concrete handler implements
// Reset and the Handle slots; it is owned by its caller and used on the main
// thread only.
#pragma once

#include <exception>
#include <new>

#include "engine/EngineInterface.h"

class CoercionExceptionHandler {
public:
    virtual ~CoercionExceptionHandler() = default;
    virtual void Reset() = 0;
    // Only inside a catch block. Order: std::bad_alloc,
    // ConversionHasWrongType, OperationNotDefined, any other std::exception,
    // anything else.
    virtual void HandleCoercionException();
    virtual void Handle(const std::bad_alloc& e) = 0;
    virtual void Handle(const ConversionHasWrongType& e) = 0;
    virtual void Handle(const OperationNotDefined& e) = 0;
    virtual void HandleOtherCoercionException(const std::exception&) { HandleOtherCoercionException(); }
    virtual void HandleOtherCoercionException() = 0;
};
