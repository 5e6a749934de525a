// ProcessingInstructionRegistry: the process-wide table from instruction
// name (case-sensitive, byte for byte) to the evaluator that answers it,
// and the running of one collected instruction. It does not own the
// evaluators. No lock: used by one thread at a time (the main thread).
#pragma once

#include <map>
#include <string>

#include "foundation/streams/DataReceiver.h"

class ProcessingInstructionEvaluator;

class ProcessingInstructionRegistry {
public:
    // Made on first use, never destroyed (ProcessWide).
    static ProcessingInstructionRegistry& The();

    // Sets the name's entry to evaluator, replacing an earlier one.
    void Register(const std::string& name, ProcessingInstructionEvaluator* evaluator);
    // The evaluator registered under name; null when there is none.
    ProcessingInstructionEvaluator* Find(const std::string& name) const;

    // Runs one whole instruction ("<?" ... "?>"): the name runs from byte 2
    // to the first blank, CR, LF, TAB or '?'; a registered name's evaluator
    // gets the text from that delimiter to the "?>"; an unregistered name's
    // instruction goes to output unchanged. Throws
    // ProcessingInstructionSyntaxException when the delimiters or the end
    // of the name are missing; what the evaluator or output throws passes.
    void RunEvaluator(const std::string& input, DataReceiver& output) const;

private:
    std::map<std::string, ProcessingInstructionEvaluator*> m_evaluators;
};
