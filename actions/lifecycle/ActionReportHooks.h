// ActionReportHooks: what the action manager asks of the report manager
// above the actions: a report is due because action states changed, a full
// report is to be sent at once (before a restart), and a report of changes
// is to be sent now (after the restart attempts were abandoned). One
// process-wide table of function pointers; agent start-up fills it in
// (InstallActionReportHooks, agent/ActionReportHooks.h). Until then each
// does nothing, as for an agent that reports nothing. Filled on the main
// thread before the service loop and called there afterwards; a test that
// replaces entries puts them back with an ActionReportHooksOverride.
#pragma once

struct ActionReportHooks {
    // ReportManager::SetReportPending.
    void (*SetReportPending)();
    // ReportManager::ForceReport.
    void (*ForceReport)();
    // ReportManager::SendChanges with the agent's measure logger and
    // authentication handler; what sending throws passes.
    void (*SendChanges)();

    // The table the action manager calls; modifiable by start-up and tests.
    static ActionReportHooks& The();
    // The table of a process whose start-up has filled nothing in.
    static const ActionReportHooks& Defaults();
};

// Scope guard for tests: remembers the table and puts it back when it goes.
class ActionReportHooksOverride {
public:
    ActionReportHooksOverride() : m_saved(ActionReportHooks::The()) {}
    ~ActionReportHooksOverride() { ActionReportHooks::The() = m_saved; }
    ActionReportHooksOverride(const ActionReportHooksOverride&) = delete;
    ActionReportHooksOverride& operator=(const ActionReportHooksOverride&) = delete;

    ActionReportHooks& Hooks() { return ActionReportHooks::The(); }

private:
    ActionReportHooks m_saved;
};
