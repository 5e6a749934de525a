#include "uilink/pages/PageAvailableProcessingInstructionEvaluator.h"

#include "evaluation/content/AdviceListReceiver.h"
#include "runtime/control/ControlManager.h"
#include "uilink/pages/EvaluateString.h"
#include "uilink/pages/ProcessingInstructionErrors.h"

namespace {

void TestStopRequest() {
    if (ControlManager::The().GetStopRequest()) throw StopRequestReceived();
}

}  // namespace

PageAvailableProcessingInstructionEvaluator::PageAvailableProcessingInstructionEvaluator()
    : ProcessingInstructionEvaluator("relevance") {
    Register("Relevance");
}

void PageAvailableProcessingInstructionEvaluator::Evaluate(const std::string& input, DataReceiver& output,
                                                           size_t textStart, size_t textEnd) {
    TestStopRequest();
    EvaluateString_Result result;
    try {
        const ConstData text(reinterpret_cast<const byte*>(input.data()) + textStart,
                             reinterpret_cast<const byte*>(input.data()) + textEnd);
        result = EvaluateString(AdviceListReceiver::context, text, "html");
    } catch (const RelevanceStringEvaluationError& e) {
        output.Receive(ConstData("&lt;"));
        output.Receive(ConstData(e.GetErrorMessage()));
        output.Receive(ConstData("&gt;"));
        return;
    }
    std::string joined;
    for (const std::string& value : result.values) {
        TestStopRequest();
        joined += value;
    }
    output.Receive(ConstData(joined));
}
