#include "agent/hooks/EvaluationHooks.h"

#include "actions/lifecycle/ActionLock.h"
#include "actions/lifecycle/ActionManager.h"
#include "agent/relay/RegistrationManager.h"
#include "agent/relay/RelaySelector.h"
#include "agent/SiteSubscription.h"
#include "evaluation/EvaluationHooks.h"
#include "reporting/reports/ReportManager.h"
#include "uilink/UIConnect.h"

namespace {

bool ActionOfInterestIndex(uint32_t& index) { return ActionManager::The().GetActionOfInterestIndex(index); }
uint32_t ActionCreateDeleteCount() { return ActionManager::The().CreateDeleteCount(); }
bool IsActiveAction() { return ActionManager::The().IsActiveAction(); }
void ClearRelevantActions() { ActionManager::The().ClearRelevantActionList(); }
void AddRelevantAction(MessageLocation& item, unsigned long index, bool becameRelevant) {
    ActionManager::The().AddRelevantAction(item, index, becameRelevant);
}
void PurgeActivationConstraintOptimization(unsigned long index) {
    ActionManager::The().PurgeActivationConstraintOptimization(index);
}
bool ActiveActionData(InspectorActionData* data) { return ActionManager::The().GetActiveActionData(data); }
bool CurrentActionData(InspectorActionData* data) { return ActionManager::The().GetCurrentActionData(data); }
bool ActionDataById(uint64_t id, InspectorActionData* data, void (*yield)()) {
    return ActionManager::The().GetActionDataById(id, data, yield);
}
bool ActionLocked() { return IsActionLockActive(); }

void ForceColumnUpdate() { ReportManager::The().SetForceColumnUpdate(); }

}  // namespace

void InstallEvaluationHooks() {
    EvaluationHooks& hooks = EvaluationHooks::The();
    hooks.ActionOfInterestIndex = &ActionOfInterestIndex;
    hooks.ActionCreateDeleteCount = &ActionCreateDeleteCount;
    hooks.IsActiveAction = &IsActiveAction;
    hooks.ClearRelevantActions = &ClearRelevantActions;
    hooks.AddRelevantAction = &AddRelevantAction;
    hooks.PurgeActivationConstraintOptimization = &PurgeActivationConstraintOptimization;
    hooks.ActiveActionData = &ActiveActionData;
    hooks.CurrentActionData = &CurrentActionData;
    hooks.ActionDataById = &ActionDataById;
    hooks.ActionLocked = &ActionLocked;
    hooks.SystemData = &GetInspectorSystemData;
    hooks.ApparentServerDate = &RegistrationManager::GetApparentServerDate;
    hooks.IsExpired = &RegistrationManager::IsExpired;
    hooks.ForceColumnUpdate = &ForceColumnUpdate;
    hooks.LocationRelevant = &UIConnect::LocationRelevant;
    hooks.LocationChanged = &UIConnect::LocationChanged;
    hooks.LocationDelete = &UIConnect::LocationDelete;
    hooks.MessageFileClosing = &UIConnect::MessageFileClosing;
    hooks.RemoveAdviceIndices = &UIConnect::RemoveAdviceIndices;
}
