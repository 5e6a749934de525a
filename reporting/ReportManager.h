// ReportManager: the process-wide report manager. So far its force-report
// flag: set by run control and others, taken by the manager's next report.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/strings/Stringy.h"

class Site;

class ReportManager {
public:
    // Built on first use, destroyed at process exit.
    static ReportManager& The();

    // A custom or operator site is about to be deleted: its report is
    // unsubscribed and the deletion of its items is reported.
    void NotifyDeletionSite(const Site& site);
    // An action item of the site was deleted.
    void NotifyDeletionAction(uint64_t actionId, const Site& site);
    // The names of the sites and the ids of the actions reported deleted,
    // oldest first, until the next report takes them.
    const std::vector<Stringy>& DeletedSites() const { return m_deletedSites; }
    const std::vector<uint64_t>& DeletedActions() const { return m_deletedActions; }
    void ClearDeletions() {
        m_deletedSites.clear();
        m_deletedActions.clear();
    }

    // The manager sends a report at its next opportunity.
    void ForceReport() { m_forceReport = true; }
    bool ForceReportPending() const { return m_forceReport; }
    // The report was sent.
    void ClearForceReport() { m_forceReport = false; }

private:
    std::vector<Stringy> m_deletedSites;
    std::vector<uint64_t> m_deletedActions;

    ReportManager() = default;

    bool m_forceReport = false;
};
