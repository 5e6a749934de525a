// PageAvailableProcessingInstructionEvaluator: answers the "relevance" and
// "Relevance" instructions of pages for the UI with the values of their text
// as relevance, evaluated on the agent's common engine context and rendered
// as "html", joined with no separator. A failed expression puts "&lt;", the
// engine's message and "&gt;" in its place and the page goes on. A stop
// request of the agent, tested before the evaluation and before each value,
// throws StopRequestReceived. Registered under both names at construction;
// it must outlive the page scans that use it. Main thread only.
#pragma once

#include "uilink/pages/ProcessingInstructionEvaluator.h"

class PageAvailableProcessingInstructionEvaluator : public ProcessingInstructionEvaluator {
public:
    PageAvailableProcessingInstructionEvaluator();

    void Evaluate(const std::string& input, DataReceiver& output, size_t textStart, size_t textEnd) override;
};
