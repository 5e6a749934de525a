// The exceptions of pages with embedded relevance. The two instruction
// errors carry their fixed texts; RelevanceStringEvaluationError carries the
// user-readable message of a failed parse, coercion or evaluation;
// StopRequestReceived ends a page when the agent is asked to stop.
#pragma once

#include <string>

#include "foundation/errors/ExceptionPL.h"

// An instruction that does not begin with "<?", does not end with "?>" or
// has no end to its name.
class ProcessingInstructionSyntaxException : public ExceptionPL {
public:
    ProcessingInstructionSyntaxException()
        : ExceptionPL("Found Processing Instruction that did not start with <? (failed assertion).") {}
    ZIV_EXCEPTION_NAME(ProcessingInstructionSyntaxException)
};

// A page that ends inside an instruction.
class UnclosedProcessingInstructionException : public ExceptionPL {
public:
    UnclosedProcessingInstructionException()
        : ExceptionPL("Unclosed Processing Instruction: Found <? but did not find ?>.") {}
    ZIV_EXCEPTION_NAME(UnclosedProcessingInstructionException)
};

class RelevanceStringEvaluationError : public ExceptionPL {
public:
    explicit RelevanceStringEvaluationError(const std::string& message) : ExceptionPL(message.c_str()) {}
    ZIV_EXCEPTION_NAME(RelevanceStringEvaluationError)
};

ZIV_EXCEPTION_CLASS(StopRequestReceived, DebuggableException);
