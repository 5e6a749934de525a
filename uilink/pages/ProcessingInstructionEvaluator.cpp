#include "uilink/pages/ProcessingInstructionEvaluator.h"

#include "uilink/pages/ProcessingInstructionRegistry.h"

ProcessingInstructionEvaluator::ProcessingInstructionEvaluator(const std::string& name) { Register(name); }

void ProcessingInstructionEvaluator::Register(const std::string& name) {
    ProcessingInstructionRegistry::The().Register(name, this);
}
