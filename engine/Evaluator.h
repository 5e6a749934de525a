// Evaluator: computes the values of a parsed expression over one context,
// recording every input it observes (for the fingerprint). Long work asks
// the context's interrupter whether it is too soon and, when it is not,
// lets it throw its interruption. One evaluation at a time; one thread.
#pragma once

#include <vector>

#include "engine/Observations.h"
#include "engine/Syntax.h"

namespace engine {

class Evaluator {
public:
    // context and interrupter may be null; inputs receives what is observed.
    Evaluator(InspectorContext* context, InspectorInterrupter* interrupter, std::vector<Input>& inputs)
        : m_context(context), m_interrupter(interrupter), m_inputs(inputs) {}

    // Appends the node's values. Throws the engine's evaluation exceptions
    // (NoSuchObject for a singular that does not exist, ArgumentNotUnique for
    // a singular with several values, ...), the classes the test-only
    // "throw" form names, and what the agent's callbacks throw.
    void Evaluate(const Node& node, std::vector<Value>& out);

private:
    Value Single(const Node& node);
    std::string Observed(InputKind kind, const std::string& key);
    void ApplyProperty(const Node& node, const Value& object, const Node* argument, std::vector<Value>& out);
    void EvaluateObject(const Node& node, std::vector<Value>& out);
    void Tick();

    InspectorContext* m_context;
    InspectorInterrupter* m_interrupter;
    std::vector<Input>& m_inputs;
    const Value* m_it = nullptr;
};

// Raises the exception class of that name (a test aid of the language:
// throw "ClassName" [payload]); an unknown name raises NoSuchObject.
[[noreturn]] void RaiseNamed(const std::string& name, const Value* payload);

}  // namespace engine
