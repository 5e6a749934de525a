// ParsingExceptionHandler: turns an engine parsing exception in flight into
// one call per type (the seventeen parsing types, in the order the engine
// interface lists them). Used from inside a catch block: the dispatcher
// resets the handler, rethrows inside its own try block and catches by
// type. Owned by its caller; main thread only.
#pragma once

#include <exception>
#include <new>

#include "engine/EngineInterface.h"

class ParsingExceptionHandler {
public:
    virtual ~ParsingExceptionHandler() = default;
    virtual void Reset() = 0;
    // Only inside a catch block: a parsing type goes to its Handle slot, any
    // other std::exception to HandleOtherParsingException(e), anything else
    // to HandleOtherParsingException().
    virtual void HandleParsingException();
    virtual void Handle(const std::bad_alloc& e) = 0;
    virtual void Handle(const SingularExpressionRequired& e) = 0;
    virtual void Handle(const BooleanExpressionRequired& e) = 0;
    virtual void Handle(const IncompatibleTypes& e) = 0;
    virtual void Handle(const ItUsedWithoutWhose& e) = 0;
    virtual void Handle(const OperationNotDefined& e) = 0;
    virtual void Handle(const ParsingFailure& e) = 0;
    virtual void Handle(const WordTooLong& e) = 0;
    virtual void Handle(const PhraseTooLong& e) = 0;
    virtual void Handle(const StringConstantTooLong& e) = 0;
    virtual void Handle(const UnfinishedStringConstant& e) = 0;
    virtual void Handle(const StringEncodingError& e) = 0;
    virtual void Handle(const IntegerConstantTooLarge& e) = 0;
    virtual void Handle(const InvalidOperator& e) = 0;
    virtual void Handle(const UnexpectedCharacter& e) = 0;
    virtual void Handle(const TupleIndexOutOfRange& e) = 0;
    virtual void Handle(const TupleIndexNotAnIntegerLiteral& e) = 0;
    virtual void HandleOtherParsingException(const std::exception&) { HandleOtherParsingException(); }
    virtual void HandleOtherParsingException() = 0;

protected:
    // Rethrows the exception in flight and sends each parsing type to its
    // slot; anything else passes.
    void HandleParsingSpecificExceptions();
};
