// ReportManager: the process-wide report manager. So far its force-report
// flag: set by run control and others, taken by the manager's next report.
// Main thread only.
#pragma once

class ReportManager {
public:
    // Built on first use, destroyed at process exit.
    static ReportManager& The();

    // The manager sends a report at its next opportunity.
    void ForceReport() { m_forceReport = true; }
    bool ForceReportPending() const { return m_forceReport; }
    // The report was sent.
    void ClearForceReport() { m_forceReport = false; }

private:
    ReportManager() = default;

    bool m_forceReport = false;
};
