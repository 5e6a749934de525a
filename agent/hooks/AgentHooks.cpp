#include "agent/hooks/AgentHooks.h"

#include "agent/hooks/ActionCommandHooks.h"
#include "agent/hooks/ActionReportHooks.h"
#include "agent/hooks/ActionUIHooks.h"
#include "agent/hooks/ClientLogHooks.h"
#include "agent/hooks/ConsoleLoginHooks.h"
#include "agent/hooks/DownloadRelayHooks.h"
#include "agent/hooks/EvaluationHooks.h"
#include "agent/hooks/ProcessSamplingHooks.h"
#include "agent/hooks/ReportingHooks.h"
#include "agent/hooks/RunControlHooks.h"
#include "agent/hooks/SiteHooks.h"
#include "agent/hooks/SiteNamingHooks.h"
#include "agent/hooks/CommandListenerHooks.h"

void InstallAgentHooks() {
    InstallClientLogHooks();
    InstallSiteNamingHooks();
    InstallSiteHooks();
    InstallSiteMastheadReader();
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
