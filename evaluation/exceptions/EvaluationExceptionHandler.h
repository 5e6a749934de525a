// EvaluationExceptionHandler: turns an engine exception in flight during
// evaluation into one call per type; parsing exceptions that surface while
// values are fetched reach the parsing slots it inherits. Used from inside a
// catch block. Owned by its caller; main thread only.
#pragma once

#include "evaluation/exceptions/ParsingExceptionHandler.h"

class EvaluationExceptionHandler : public ParsingExceptionHandler {
public:
    using ParsingExceptionHandler::Handle;

    // Only inside a catch block. Order: InspectorInterruption (so also the
    // agent's ControlAction), std::bad_alloc (the parsing slot),
    // ArgumentDoesNotExist, ArgumentNotUnique, ValueNotConverted,
    // NoInspectorContext, UserDefinedInspectionError, InspectorDefinedError,
    // CannotEvaluateNow, NoSuchObject (to the "other" slot), then the parsing
    // types, then any std::exception and anything else.
    virtual void HandleEvaluationException();
    virtual void Handle(const InspectorInterruption& e) = 0;
    virtual void Handle(const ArgumentDoesNotExist& e) = 0;
    virtual void Handle(const ArgumentNotUnique& e) = 0;
    virtual void Handle(const ValueNotConverted& e) = 0;
    virtual void Handle(const NoInspectorContext& e) = 0;
    virtual void Handle(const UserDefinedInspectionError& e) = 0;
    virtual void Handle(const InspectorDefinedError& e) = 0;
    virtual void Handle(const CannotEvaluateNow& e) = 0;
    virtual void HandleOtherEvaluationException(const std::exception&) { HandleOtherEvaluationException(); }
    virtual void HandleOtherEvaluationException() = 0;
};
