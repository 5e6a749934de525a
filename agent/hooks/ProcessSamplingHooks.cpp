#include "agent/hooks/ProcessSamplingHooks.h"

#include "agent/ServiceLoop.h"
#include "evaluation/EvaluationHooks.h"

namespace {

void SampleProcessTable() { UpdateClientProcessTable(false); }

}  // namespace

void InstallProcessSamplingHooks() { EvaluationHooks::The().SampleProcessTable = &SampleProcessTable; }
