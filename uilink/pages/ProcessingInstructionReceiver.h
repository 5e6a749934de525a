// ProcessingInstructionReceiver: a streaming filter that copies a page to
// its output and hands every processing instruction ("<?" up to the first
// "?>" whose '?' lies at least two bytes after the '<') to the registry,
// whose answer takes the instruction's place. The page may come in pieces
// of any size, split anywhere: a '<' or '?' at the end of a piece is held
// back until the next piece shows whether it begins a delimiter. There is no
// nesting, quoting or escape; everything outside instructions is copied
// byte for byte, runs of it in one piece to the output. The output is not
// owned. One thread at a time.
//
// A tolerant receiver (pages for the UI) writes a short, HTML-escaped error
// text in place of a malformed or unclosed instruction; a strict one throws
// ProcessingInstructionSyntaxException or
// UnclosedProcessingInstructionException. Whatever an evaluator or the
// output throws passes out of Receive and ReceiveEnd.
#pragma once

#include <string>

#include "foundation/streams/DataReceiver.h"

class ProcessingInstructionReceiver : public DataReceiver {
public:
    ProcessingInstructionReceiver(DataReceiver& output, bool tolerant) : m_output(output), m_tolerant(tolerant) {}

    // Clears the state, then the output's Start.
    void Start() override;
    using DataReceiver::Receive;
    void Receive(ConstData data) override;
    // A held '<' is passed on; an open instruction is an error (see above);
    // then the output's ReceiveEnd.
    void ReceiveEnd() override;

private:
    void RunInstruction();

    DataReceiver& m_output;
    bool m_tolerant;
    // The last piece ended in a '<' outside an instruction, not passed on.
    bool m_checkForQM = false;
    // The last piece ended in a '?' inside an instruction, not collected.
    bool m_checkForGT = false;
    bool m_insideInstruction = false;
    // The instruction being collected, from its "<?".
    std::string m_instruction;
};
