#include "agent/AgentHooks.h"

#include "agent/ActionCommandHooks.h"
#include "agent/ActionReportHooks.h"
#include "agent/ActionUIHooks.h"
#include "agent/ClientLogHooks.h"
#include "agent/ConsoleLoginHooks.h"
#include "agent/DownloadRelayHooks.h"
#include "agent/EvaluationHooks.h"
#include "agent/ProcessSamplingHooks.h"
#include "agent/ReportingHooks.h"
#include "agent/RunControlHooks.h"
#include "agent/SiteHooks.h"
#include "agent/SiteNamingHooks.h"
#include "agent/commands/CommandListenerHooks.h"
#include "evaluation/SiteMastheadReading.h"
#include "sites/Site.h"

void InstallAgentHooks() {
    InstallClientLogHooks();
    InstallSiteNamingHooks();
    InstallSiteHooks();
    Site::SetMastheadReader(&ReadSiteMasthead);
    InstallEvaluationHooks();
    InstallProcessSamplingHooks();
    InstallRunControlHooks();
    InstallConsoleLoginHooks();
    InstallActionCommandHooks();
    InstallActionReportHooks();
    InstallActionUIHooks();
    InstallDownloadRelayHooks();
    InstallReportingHooks();
    InstallCommandListenerHooks();
}
