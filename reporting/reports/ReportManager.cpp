#include "reporting/reports/ReportManager.h"

#include "sites/Site.h"

ReportManager& ReportManager::The() {
    static ReportManager& manager = *new ReportManager;
    return manager;
}

void ReportManager::NotifyDeletionSite(const Site& site) { m_deletedSites.push_back(site.Name()); }

void ReportManager::NotifyDeletionAction(uint64_t actionId, const Site&) { m_deletedActions.push_back(actionId); }
