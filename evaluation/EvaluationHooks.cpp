#include "evaluation/EvaluationHooks.h"

namespace {

bool NoActionOfInterest(uint32_t&) { return false; }
uint32_t NoCreateDelete() { return 0; }
bool NoActiveAction() { return false; }
void NoRelevantActions() {}
void IgnoreRelevantAction(MessageLocation&, unsigned long, bool) {}
void IgnoreIndex(unsigned long) {}
bool NoActionData(InspectorActionData*) { return false; }
bool NoActionDataById(uint64_t, InspectorActionData*, void (*)()) { return false; }
bool NoActionLock() { return false; }
bool SystemRecordAsItIs(InspectorSystemData* data) { return data != nullptr; }
bool NothingExpires(ConstData) { return false; }
void NoReport() {}
void IgnoreRelevance(const MessageLocation&, bool) {}
void IgnoreChange(const MessageLocation&) {}
void IgnoreDelete(const MessageLocation&, bool, bool) {}
void IgnoreClosing(MessageFile&) {}
void IgnoreRemoval(int, int) {}
void NoSampling() {}

}  // namespace

constinit const EvaluationHooks EvaluationHooks::cDefaults{
    .ActionOfInterestIndex = &NoActionOfInterest,
    .ActionCreateDeleteCount = &NoCreateDelete,
    .IsActiveAction = &NoActiveAction,
    .ClearRelevantActions = &NoRelevantActions,
    .AddRelevantAction = &IgnoreRelevantAction,
    .PurgeActivationConstraintOptimization = &IgnoreIndex,
    .ActiveActionData = &NoActionData,
    .CurrentActionData = &NoActionData,
    .ActionDataById = &NoActionDataById,
    .ActionLocked = &NoActionLock,
    .SystemData = &SystemRecordAsItIs,
    .ApparentServerDate = &Instant::Now,
    .IsExpired = &NothingExpires,
    .ForceColumnUpdate = &NoReport,
    .SampleProcessTable = &NoSampling,
    .LocationRelevant = &IgnoreRelevance,
    .LocationChanged = &IgnoreChange,
    .LocationDelete = &IgnoreDelete,
    .MessageFileClosing = &IgnoreClosing,
    .RemoveAdviceIndices = &IgnoreRemoval,
};
