// EvaluateString: one relevance expression evaluated through the bound
// engine on the caller's context, its values coerced to a type name and then
// to "string", returned as texts in the engine's order. Main thread only
// (the engine).
#pragma once

#include <string>
#include <vector>

#include "evaluation/InspectorContext.h"
#include "foundation/bytes/ConstData.h"

struct EvaluateString_Result {
    // The values as text, in the engine's order.
    std::vector<std::string> values;
    bool plural = false;
};

// Clears the engine's caches of every context, parses text, coerces it to
// type when its own type name differs (then to "string") and walks its
// values; the expression is deleted on every path. A parse, coercion or
// evaluation failure of the engine, or running out of memory on the way,
// throws RelevanceStringEvaluationError with the message
// ExpressionMessageMaker gives it.
EvaluateString_Result EvaluateString(InspectorContext* context, ConstData text, const char* type);
