// Scope guards for the agent's process-wide state that run-control tests
// change, made of the owners' public operations: the relay selector's, the
// gather manager's and the report manager's pending requests, the selected
// relay, the evaluation context and the queues between the threads. Each
// saves what it guards and clears it when it is made, and puts the saved
// state back when it ends, the way FileSystemCallsOverride does for the
// system-call table (the queues, whose records cannot be put back, start and
// end empty). Guards that need an owner's private state stand in its header:
// ActionManagerOverride, CommandPollingManagerOverride, ListenPortOverride.
// Single-threaded: set-up and tear-down of a test.
#pragma once

#include <deque>
#include <memory>

#include "agent/relay/RelaySelector.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "reporting/reports/ReportManager.h"
#include "sites/GatherManager.h"
#include "uilink/UIConnect.h"

namespace testsupport {

// RelaySelector's retry-now request.
class RelaySelectorOverride {
public:
    RelaySelectorOverride() : m_retryNow(RelaySelector::The().RetryNow()) { RelaySelector::The().ClearRetryNow(); }
    ~RelaySelectorOverride() {
        RelaySelector::The().ClearRetryNow();
        if (m_retryNow) RelaySelector::The().SetRetryNow();
    }
    RelaySelectorOverride(const RelaySelectorOverride&) = delete;
    RelaySelectorOverride& operator=(const RelaySelectorOverride&) = delete;

private:
    bool m_retryNow;
};

// GatherManager's pending retry outside the timer (put back by triggering it
// again, which marks the sites in the list as well).
class GatherManagerOverride {
public:
    GatherManagerOverride() : m_retryDue(GatherManager::The().NonTimerRetryDue()) {
        GatherManager::The().ClearNonTimerRetry();
    }
    ~GatherManagerOverride() {
        GatherManager::The().ClearNonTimerRetry();
        if (m_retryDue) GatherManager::The().TriggerNonTimerRetry();
    }
    GatherManagerOverride(const GatherManagerOverride&) = delete;
    GatherManagerOverride& operator=(const GatherManagerOverride&) = delete;

private:
    bool m_retryDue;
};

// ReportManager's forced report.
class ReportManagerOverride {
public:
    ReportManagerOverride() : m_forceReport(ReportManager::The().ForceReportPending()) {
        ReportManager::The().ClearForceReport();
    }
    ~ReportManagerOverride() {
        ReportManager::The().ClearForceReport();
        if (m_forceReport) ReportManager::The().ForceReport();
    }
    ReportManagerOverride(const ReportManagerOverride&) = delete;
    ReportManagerOverride& operator=(const ReportManagerOverride&) = delete;

private:
    bool m_forceReport;
};

// The selected relay entry; none while the guard lives.
class SelectedRelayOverride {
public:
    SelectedRelayOverride() : m_saved(SelectedHostSelectorEntry()) { SetSelectedHostSelectorEntry(HostSelectorEntry()); }
    ~SelectedRelayOverride() { SetSelectedHostSelectorEntry(m_saved); }
    SelectedRelayOverride(const SelectedRelayOverride&) = delete;
    SelectedRelayOverride& operator=(const SelectedRelayOverride&) = delete;

private:
    HostSelectorEntry m_saved;
};

// The evaluation context the relevance engine is handed (kept as it is).
class EvaluationContextOverride {
public:
    EvaluationContextOverride() : m_saved(AdviceListReceiver::context) {}
    ~EvaluationContextOverride() { AdviceListReceiver::context = m_saved; }
    EvaluationContextOverride(const EvaluationContextOverride&) = delete;
    EvaluationContextOverride& operator=(const EvaluationContextOverride&) = delete;

private:
    InspectorContext* m_saved;
};

// The three UI queues (to the I/O manager, from it, the command queue),
// empty at both ends.
class UIQueuesOverride {
public:
    UIQueuesOverride() { Drain(); }
    ~UIQueuesOverride() { Drain(); }
    UIQueuesOverride(const UIQueuesOverride&) = delete;
    UIQueuesOverride& operator=(const UIQueuesOverride&) = delete;

private:
    static void Drain() {
        std::deque<std::unique_ptr<UIData>> records;
        MainToIOManagerQueue().ReadMessages(records);
        records.clear();
        IOManagerToMainQueue().ReadMessages(records);
        records.clear();
        CommandQueue().ReadMessages(records);
    }
};

}  // namespace testsupport
