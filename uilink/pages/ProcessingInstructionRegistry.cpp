#include "uilink/pages/ProcessingInstructionRegistry.h"

#include "foundation/lifetime/ProcessWide.h"
#include "uilink/pages/ProcessingInstructionErrors.h"
#include "uilink/pages/ProcessingInstructionEvaluator.h"

ProcessingInstructionRegistry& ProcessingInstructionRegistry::The() {
    static ProcessWide<ProcessingInstructionRegistry> registry;
    return *registry;
}

void ProcessingInstructionRegistry::Register(const std::string& name, ProcessingInstructionEvaluator* evaluator) {
    m_evaluators[name] = evaluator;
}

ProcessingInstructionEvaluator* ProcessingInstructionRegistry::Find(const std::string& name) const {
    auto found = m_evaluators.find(name);
    return found == m_evaluators.end() ? nullptr : found->second;
}

void ProcessingInstructionRegistry::RunEvaluator(const std::string& input, DataReceiver& output) const {
    if (input.size() < 4 || input.compare(0, 2, "<?") != 0 || input.compare(input.size() - 2, 2, "?>") != 0) {
        throw ProcessingInstructionSyntaxException();
    }
    const size_t endTag = input.size() - 2;
    const size_t nameEnd = input.find_first_of(" \r\n\t?", 2);
    if (nameEnd == std::string::npos) throw ProcessingInstructionSyntaxException();
    ProcessingInstructionEvaluator* evaluator = Find(input.substr(2, nameEnd - 2));
    if (!evaluator) {
        output.Receive(ConstData(input));
        return;
    }
    evaluator->Evaluate(input, output, nameEnd, nameEnd < endTag ? endTag : nameEnd);
}
