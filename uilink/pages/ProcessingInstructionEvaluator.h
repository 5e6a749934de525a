// ProcessingInstructionEvaluator: the base of the objects that answer one
// kind of processing instruction in a page. Constructing one registers it
// under its name in ProcessingInstructionRegistry::The(); the registry does
// not own it, so an evaluator must outlive its registration (the destructor
// does not unregister). Same thread as the registry.
#pragma once

#include <cstddef>
#include <string>

#include "foundation/streams/DataReceiver.h"

class ProcessingInstructionEvaluator {
public:
    explicit ProcessingInstructionEvaluator(const std::string& name);
    virtual ~ProcessingInstructionEvaluator() = default;
    ProcessingInstructionEvaluator(const ProcessingInstructionEvaluator&) = delete;
    ProcessingInstructionEvaluator& operator=(const ProcessingInstructionEvaluator&) = delete;

    // Registers this object under a further name (replacing what was there).
    void Register(const std::string& name);

    // input is the whole instruction, "<?" to "?>" inclusive; its text is
    // input[textStart, textEnd). What goes to output takes the instruction's
    // place in the page. What it throws passes out of the page scan.
    virtual void Evaluate(const std::string& input, DataReceiver& output, size_t textStart, size_t textEnd) = 0;
};
