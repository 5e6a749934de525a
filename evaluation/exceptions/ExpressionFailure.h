// ExpressionFailure: the exceptions that fail one expression rather than the
// work around it, and the one way callers that describe failures catch them:
// the engine's (DebuggableExceptions, the interruption among them) and
// running out of memory (std::bad_alloc), which ExpressionMessageMaker
// answers with "There's not enough memory.". Anything else passes. Stateless;
// any thread.
#pragma once

#include <new>

#include "foundation/errors/DebuggableException.h"

// Runs step and returns true. When step throws an expression failure, runs
// failed() inside the catch block, where the message maker's dispatchers
// read the exception in flight, and returns false. Whatever failed() throws
// passes.
template <typename Step, typename Failed>
bool TryExpressionStep(Step&& step, Failed&& failed) {
    try {
        step();
        return true;
    } catch (const DebuggableException&) {
        failed();
    } catch (const std::bad_alloc&) {
        failed();
    }
    return false;
}
