// ActionReportHooks: what the action manager asks of the report manager
// above the actions: a report is due because action states changed, a full
// report is to be sent at once (before a restart), and a report of changes
// is to be sent now (after the restart attempts were abandoned). One
// process-wide table of function pointers; agent start-up fills it in
// (InstallActionReportHooks, agent/hooks/ActionReportHooks.h). Until then each
// does nothing, as for an agent that reports nothing. Filled on the main
// thread before the service loop and called there afterwards; a test that
// replaces entries puts them back with a HookOverride<ActionReportHooks>.
#pragma once

#include "foundation/hooks/HookTable.h"

struct ActionReportHooks {
    // ReportManager::SetReportPending.
    void (*SetReportPending)();
    // ReportManager::ForceReport.
    void (*ForceReport)();
    // ReportManager::SendChanges with the agent's measure logger and
    // authentication handler; what sending throws passes.
    void (*SendChanges)();

    // The hook table's thread rule, defaults and process-wide instance
    // (foundation/hooks/HookTable.h).
    static constexpr HookThreads cThreads = HookThreads::cMainThreadOnly;
    static const ActionReportHooks cDefaults;
    static ActionReportHooks& The() { return HookTable<ActionReportHooks>::The(); }
    static const ActionReportHooks& Defaults() { return cDefaults; }
};
