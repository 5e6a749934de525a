// ClientAPIManager: the main-thread half of the local compliance interface.
// Once per service-loop cycle (DoWork, with a budget of 100 ms) it takes the
// Open or Close request the compliance thread read; for an Open it either
// evaluates the items of a site's compliance document through the relevance
// engine, spread over as many cycles as the budget asks, or with flag 8
// hands the DOC's action id to the service loop (GetPendingActionID, for
// ActionManager::DoWork). It reports progress, an error code or the
// complete answer (one result per value) to the thread. Requests may first
// ask for a gather of all sites (flag 1) or a fresh evaluation pass (flag
// 2); the manager waits for them before it evaluates.
//
// The service loop calls, each cycle: IsProcessingRequestFast (then
// EvaluationManager::GoFast), DoWork with the 100 ms budget, at the end of
// an evaluation pass SetEvaluationComplete, and in its action step
// GetPendingActionID when no finished download is waiting.
//
// Main thread only; it talks to the compliance thread only through that
// thread's four locked operations. The singleton (The) makes and starts the
// compliance thread on first use; tests make their own manager over a
// thread they drive, with their own CPU budget (and the process's clock
// replaced, ClockOverride). Nothing here
// throws out of DoWork: every failure ends the request with its code.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/time/TimeInterval.h"
#include "foundation/time/TimeMark.h"
#include "reporting/compliance/ClientComplianceRequest.h"
#include "reporting/compliance/ClientComplianceResponse.h"
#include "reporting/compliance/ComplianceTreeParser.h"

class ClientAPIThread;
class CpuBudget;
class Site;

class ClientAPIManager {
public:
    // Request flags of an Open.
    static constexpr uint32_t cFlagGatherAll = 1;
    static constexpr uint32_t cFlagRestartEvaluation = 2;
    static constexpr uint32_t cFlagSlow = 4;
    static constexpr uint32_t cFlagActionId = 8;

    // Error codes reported for a failed request.
    static constexpr int32_t cErrorResponseRead = -10;
    static constexpr int32_t cErrorDocRead = -11;
    static constexpr int32_t cErrorDocType = -12;
    static constexpr int32_t cErrorNoSuchSite = -13;
    static constexpr int32_t cErrorFileNotFound = -14;
    static constexpr int32_t cErrorFileIO = -19;
    static constexpr int32_t cErrorOther = -21;
    static constexpr int32_t cErrorChangingConditions = -22;
    static constexpr int32_t cErrorDirectoryNotFound = -23;
    static constexpr int32_t cErrorFileLock = -24;
    static constexpr int32_t cErrorFilePermission = -25;

    static constexpr uint32_t cErrorMessageLength = 256;

    // The process's manager; the first call prepares the two directories
    // (ClientComplianceLocations::PrepareDirectories) and creates and starts
    // the compliance thread. The manager, the thread and the lock are never
    // destroyed (ProcessWide): the thread runs until the process ends.
    static ClientAPIManager& The();

    // Over a thread the caller owns (null: the manager does nothing) and the
    // CPU budget it balances before each element (null: ClientCpuBudget::The());
    // its slices are timed with the process's clock (TimeMark::Now).
    explicit ClientAPIManager(ClientAPIThread* thread, CpuBudget* cpuBudget = nullptr);
    ~ClientAPIManager();
    ClientAPIManager(const ClientAPIManager&) = delete;
    ClientAPIManager& operator=(const ClientAPIManager&) = delete;

    // One step; returns the time it took.
    TimeInterval DoWork(TimeInterval budget);
    // A request is being processed and did not ask for slow processing.
    bool IsProcessingRequestFast() const { return m_processing && (m_request.flags & cFlagSlow) == 0; }
    void SetEvaluationComplete() { m_evaluationComplete = true; }
    // The action id of a flag-8 request, once; 0 when none waits.
    uint64_t GetPendingActionID();

    // The code reported for the exception in flight (the table of codes
    // above, first match: our own failures, then the file layer's).
    static int32_t ErrorCodeOfCurrentException();

private:
    // Prepares the compliance directories and starts the thread; null when
    // no thread can be had. Called once, for the process-wide manager.
    static ClientAPIThread* StartThread();
    void ResetRequest();
    void TakeRequest(const ClientComplianceRequest& request);
    void OpenDocument();
    Site& RequestSite() const;
    void EvaluateItems(TimeInterval budget);
    void EvaluateItem(const Site& site, const XMLElementPL& element);
    void Complete();
    void Progress(uint32_t percent);

    ClientAPIThread* m_thread;
    CpuBudget* m_cpuBudget;

    bool m_actionPending = false;
    uint64_t m_pendingActionId = 0;
    ClientComplianceRequest m_request;
    bool m_processing = false;
    uint32_t m_itemCount = 0;
    uint32_t m_itemsDone = 0;
    bool m_snapshotPending = false;
    uint32_t m_contentSnapshot = 0;
    bool m_filesMissing = false;
    ClientComplianceResponse m_response{cComplianceTypeProgress};
    std::unique_ptr<ComplianceTreeParser> m_document;
    XMLElementPL::ElementList::const_iterator m_nextElement;
    bool m_gatherPending = false;
    bool m_restartPending = false;
    bool m_evaluationComplete = false;
    uint32_t m_progressBase = 0;
};
