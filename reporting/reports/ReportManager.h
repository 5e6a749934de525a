// ReportManager: the process-wide report manager. So far its force-report
// flag (set by run control and others, taken by the manager's next report)
// and the two requests of the property manager's neighbours: evaluate every
// property at the next report regardless of its schedule, and send the
// computer's property (column) values again; and the deletions of sites and
// action items that gathering and subscription tell it of. Main thread only.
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

    // Action states changed: a report of changes is due.
    void SetReportPending() { m_reportPending = true; }
    bool ReportPending() const { return m_reportPending; }
    void ClearReportPending() { m_reportPending = false; }

    // The next report evaluates every property once, whatever its schedule.
    void IgnorePropertySchedules() { m_ignorePropertySchedules = true; }
    // Whether that was asked; the request is cleared (the report takes it).
    bool TakeIgnorePropertySchedules() {
        const bool ignore = m_ignorePropertySchedules;
        m_ignorePropertySchedules = false;
        return ignore;
    }
    // The next report sends the computer's property (column) values again.
    void SetForceColumnUpdate() { m_forceColumnUpdate = true; }
    bool ForceColumnUpdatePending() const { return m_forceColumnUpdate; }
    void ClearForceColumnUpdate() { m_forceColumnUpdate = false; }

private:
    std::vector<Stringy> m_deletedSites;
    std::vector<uint64_t> m_deletedActions;

    ReportManager() = default;

    bool m_forceReport = false;
    bool m_reportPending = false;
    bool m_ignorePropertySchedules = false;
    bool m_forceColumnUpdate = false;
};
