#include "agent/hooks/ReportingHooks.h"

#include "agent/relay/RegistrationManager.h"
#include "reporting/ReportingHooks.h"

void InstallReportingHooks() {
    ReportingHooks& hooks = ReportingHooks::The();
    hooks.IsEncryptionCompatible = &RegistrationManager::IsEncryptionCompatible;
    hooks.IsActivationsCompatible = &RegistrationManager::IsActivationsCompatible;
}
