#include "agent/hooks/ActionReportHooks.h"

#include "actions/lifecycle/ActionReportHooks.h"
#include "agent/MeasureLogStartup.h"
#include "reporting/reports/ReportManager.h"
#include "runtime/options/OptionsManager.h"
#include "transport/http/messages/AuthenticationHandler.h"

namespace {

void SetReportPending() { ReportManager::The().SetReportPending(); }
void ForceReport() { ReportManager::The().ForceReport(); }

// The report goes through the proxy the options name, with the agent's own
// measure log.
void SendChanges() {
    const OptionsManager& options = OptionsManager::The();
    AuthenticationHandler credentials;
    credentials.Set(options.GetProxyUser().CString(), options.GetProxyPass().CString(), "", "",
                    options.GetProxyServer().CString(), options.GetProxyPort());
    ReportManager::The().SendChanges(TheClientMeasureLogger(), credentials);
}

}  // namespace

void InstallActionReportHooks() {
    ActionReportHooks& hooks = ActionReportHooks::The();
    hooks.SetReportPending = &SetReportPending;
    hooks.ForceReport = &ForceReport;
    hooks.SendChanges = &SendChanges;
}
