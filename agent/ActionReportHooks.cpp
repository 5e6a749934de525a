#include "agent/ActionReportHooks.h"

#include "actions/lifecycle/ActionReportHooks.h"
#include "reporting/reports/ReportManager.h"

namespace {

void SetReportPending() { ReportManager::The().SetReportPending(); }
void ForceReport() { ReportManager::The().ForceReport(); }

}  // namespace

void InstallActionReportHooks() {
    ActionReportHooks& hooks = ActionReportHooks::The();
    hooks.SetReportPending = &SetReportPending;
    hooks.ForceReport = &ForceReport;
}
