// ReportManager: the process-wide report manager. So far: its force-report
// and report-pending flags (set by run control and the action manager,
// taken by the manager's next report); the two requests of the property
// manager's neighbours (evaluate every property at the next report
// regardless of its schedule; send the computer's property (column) values
// again); which items' relevance a report carries (ReportThisKestle, and
// for content files missing from the index ReportThisProblematicKestle and
// AddProblematicFiles); and what is left when a site or an action item goes
// away: the site's unsubscribe fragment ("__0.usd" to "__9.usd" in the
// master action site's local directory, carried by the next report) and the
// deletion of an action's stored results. It also decides when a report
// goes out (DoWork's timing), builds and posts it (SendChangesOnce,
// PostReport) and keeps the run of failed posts that leads to a new
// registration. Main thread only; the post itself runs on a transport
// worker the main thread waits for.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/strings/Stringy.h"
#include "foundation/time/Instant.h"

class AuthenticationHandler;
class FileLocation;
class ReportSequenceData;
class ClientMeasureLogger;
class MessageLocation;
class RetryTimer;
class Notation;
class ReportFile;
class Site;

class ReportManager {
public:
    // At most this many unsubscribe fragments wait at a time.
    static constexpr uint32_t cMaxUnsubscribeFragments = 10;

    // Built on first use and never destroyed (ProcessWide).
    static ReportManager& The();
    // Whether The() has made the manager.
    static bool Exists();
    // The end of the run, once, from the shutdown sequence: the debug event
    // "ReportManager destructor". The state is not saved (what must survive
    // a restart is stored as it changes).
    void EndOfRun() const;
    ReportManager(const ReportManager&) = delete;
    ReportManager& operator=(const ReportManager&) = delete;

    // Whether the item's relevance state goes into a report covering
    // sequence numbers from rangeStart; refresh is set for items of content
    // files marked for re-reporting. Items of action sites are classified
    // first when they are not yet (DetermineKestleType, whose errors pass
    // on); questions, actions, old-style analyses and multi-action groups
    // of action sites never go, new-style analyses only to a server that
    // does not take activations, analysis templates only to one that does.
    bool ReportThisKestle(bool refresh, MessageLocation& item, uint32_t rangeStart);
    // The same for an item known only by its stored notation, in site.
    bool ReportThisProblematicKestle(const Site* site, const Notation& notation);
    // Adds the stored state ("=" or "!") of the leaf items and group leaders
    // of the site's content files that are missing or changed on disk (and
    // not side-lined), under the site's header (the master action site's
    // for an action site), writing a header whenever *headerSite changes. A
    // file error is logged "Error building report: " and ends the walk of
    // the site; other errors of the report pass on.
    void AddProblematicFiles(const Site* site, const Site** headerSite, ReportFile& report);

    // Writes the unsubscribe fragment of a site being left: its header (the
    // master action site's for a custom site), its deleted-items store
    // (deleted afterwards, also when it cannot be copied) and one line per
    // reportable leaf or group leader, each relevant one marked not relevant
    // first ("Deleted - "). Nothing without a site, without a master action
    // site, or with ten fragments waiting. The file layer's errors pass on,
    // and then no fragment is left.
    void UnsubscribeSite(const Site* site);
    // A custom or operator site is about to be deleted: an operator site's
    // completed actions lose their stored results, and the site's fragment
    // is written (a failure of either is logged as a debug event and does
    // not stop the deletion).
    void NotifyDeletionSite(const Site& site);
    // An action item was deleted: its stored results "__<id>.qtp" and
    // "__<id>.qid" in the master action site's local directory are deleted;
    // missing files and file errors are ignored.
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
    void ForceReport() { m_state.forceReport = true; }
    bool ForceReportPending() const { return m_state.forceReport; }
    // The report was sent.
    void ClearForceReport() { m_state.forceReport = false; }

    // Action states changed: a report of changes is due.
    void SetReportPending() { m_state.reportPending = true; }
    bool ReportPending() const { return m_state.reportPending; }
    void ClearReportPending() { m_state.reportPending = false; }

    // The next report evaluates every property once, whatever its schedule.
    void IgnorePropertySchedules() { m_state.ignorePropertySchedules = true; }
    // Whether that was asked; the request is cleared (the report takes it).
    bool TakeIgnorePropertySchedules() {
        const bool ignore = m_state.ignorePropertySchedules;
        m_state.ignorePropertySchedules = false;
        return ignore;
    }
    // The next report sends the computer's property (column) values again.
    void SetForceColumnUpdate() { m_state.forceColumnUpdate = true; }
    bool ForceColumnUpdatePending() const { return m_state.forceColumnUpdate; }
    void ClearForceColumnUpdate() { m_state.forceColumnUpdate = false; }

    // The next report is a full one: every content file is re-reported,
    // the properties are evaluated, a partial refresh is dropped, and the
    // marker "__fullReportNeeded" is made (while full reports are enabled).
    void SetRefreshPending();
    bool RefreshPending() const { return m_state.refreshPending; }
    // The next report re-reports from the report number start; ignored while
    // a full refresh is pending.
    void SetPartialRefresh(uint32_t start);
    bool PartialRefreshPending() const { return m_state.partialRefresh; }
    uint32_t PartialRefreshStart() const { return m_state.partialRefreshStart; }

    // One service-loop step: sends the pending or forced report when the
    // minimum report interval allows (or the clock went back), and resamples
    // the action analyses when their interval has passed. What sending
    // throws passes.
    void DoWork(ClientMeasureLogger& logger, AuthenticationHandler& credentials);
    // Sends a report now if nothing stands in the way; true when one was
    // posted and recorded.
    bool SendChanges(ClientMeasureLogger& logger, AuthenticationHandler& credentials);
    // A full report now: SetRefreshPending, then SendChanges.
    bool SendAll(ClientMeasureLogger& logger, AuthenticationHandler& credentials);
    // Builds, posts and (with commit) records one report; false whenever no
    // report was posted and recorded. Each reason not to report is logged
    // as a verbose event "Not sending report..."; a failed build or post is
    // logged and keeps every mark for the next attempt.
    bool SendChangesOnce(bool commit, ClientMeasureLogger& logger, AuthenticationHandler& credentials);

    // Copies the posted (encrypted) report into directory, made when
    // missing, as the 8 lower-case hexadecimal digits of sequence and
    // ".enc"; an existing copy is kept. Swallows every file error.
    static void CarbonCopyEncryptedReport(const FileLocation& report, const FileLocation& directory,
                                          uint32_t sequence);
    // "<8 lower-case hexadecimal digits of sequence><extension>".
    static Stringy CarbonCopyName(uint32_t sequence, const char* extension);

    // Re-evaluates the action status analyses when due (force: now) and
    // stamps the time; DoWork and every report call it.
    void ResampleActionAnalysis(bool force);

    // Posts the file at path to url; true only when the transfer succeeded
    // and the relay's "x-tavrel-itclient-status:" reads 1. A failure logs
    // "Error posting report to: <url>" and raises the post-report error
    // event. Throws nothing for a transfer failure.
    bool PostReport(const char* url, const char* path, AuthenticationHandler& credentials);
    // The post retry timer, made on first use from the settings and given
    // the settings' new values when they changed (looked at once an hour,
    // or when the clock went back).
    RetryTimer& GetReportRetryTimer();
    // After a failed post: the attempt time, the timer's failure, and the run
    // of failures, which forces a new registration once it lasts longer than
    // the failure interval.
    void NoteFailedPost(Instant now);
    // The run of failed posts is over (registration started, a post
    // succeeded).
    void ResetLastReportFailureTime() { m_state.lastReportFailure = Instant::Never(); }
    Instant LastReportFailure() const { return m_state.lastReportFailure; }
    Instant LastSendAttempt() const { return m_state.lastSendAttempt; }

    // Everything the manager keeps between calls, so that a test can put it
    // back (ReportManagerOverride).
    struct State {
        bool forceReport = false;
        bool reportPending = false;
        bool ignorePropertySchedules = false;
        bool forceColumnUpdate = false;
        bool refreshPending = false;
        bool partialRefresh = false;
        uint32_t partialRefreshStart = 0;
        Instant lastDoWorkSend;
        Instant lastAnalysisResample;
        Instant lastSendAttempt;
        Instant lastReportFailure = Instant::Never();
        bool skipOptionalEncryptionOnce = false;
        bool certificateFailureLogged = false;
        std::shared_ptr<RetryTimer> retryTimer;
        std::shared_ptr<ReportSequenceData> sequenceData;
        uint32_t timerMinimum = 0;
        uint32_t timerResist = 0;
        Instant timerSettingsRead;
    };
    State& MutableState() { return m_state; }

private:
    std::vector<Stringy> m_deletedSites;
    std::vector<uint64_t> m_deletedActions;

    ReportManager();
    template <typename> friend class ProcessWide;
    // Never runs: the manager is ProcessWide (EndOfRun does the last work).
    ~ReportManager();

    // Sets the re-report mark of every content file of every site.
    static void MarkEveryFileForReport();
    // The report sequence data, loaded on first use.
    ReportSequenceData& SequenceData();
    // The deleted-items stores of every site, each under its site's header.
    static void AddDeletedItems(const Site* master, ReportFile& report);
    // The item states of every site, site by site; a site with items written
    // or marked changed is saved after its items. A file error while writing
    // an item is logged and passes on.
    void AddItemStates(const Site* master, ReportFile& report, uint32_t rangeStart);
    // The action results and unsubscribe fragments waiting in the master
    // action site's local directory, into the report.
    void AddActionResults(const Site& master, ReportFile& report, uint32_t rangeStart, uint32_t rangeEnd);
    // SendChangesOnce's steps, in their order. Each returns false when no
    // report goes out, having logged why.
    struct ReportEncryptionChoice;
    struct ReportPlan;
    // The gates: no reset pending, registered, the minimum report interval
    // passed (unless forced), no digest merge, the retry interval over.
    bool ReportGatesOpen(Instant now);
    // The encryption choice: required, optional or none against the
    // server's support; loads the masthead's certificate when encrypting.
    // Refuses only when encryption is required and cannot be had.
    bool ChooseReportEncryption(Instant now, const Site* master, ReportEncryptionChoice& choice);
    // What the report is built from: refresh marks, the url, the sequence
    // range and the plain carbon copy (ignored when it cannot be opened).
    void PlanReport(ReportPlan& plan);
    // Building the report: deletions, item states, action results and the
    // properties when due; false when the finished report is empty.
    bool BuildReport(ReportFile& report, const ReportPlan& plan, Instant now, ClientMeasureLogger& logger);
    // Posts it; a failure is noted for the retry timer and the run of
    // failures.
    bool PostBuiltReport(const ReportFile& report, const ReportPlan& plan, AuthenticationHandler& credentials);
    // Committing its marks: the sequence number, the encrypted carbon copy,
    // the fragments and results it carried, the reported properties.
    void CommitReportMarks(const ReportFile& report, const ReportPlan& plan, const ReportEncryptionChoice& choice,
                           ClientMeasureLogger& logger);
    // The bookkeeping after a successful, committed post of the report
    // numbered sequence.
    void RecordPostedReport(uint32_t sequence, ClientMeasureLogger& logger);

    State m_state;
};

// Scope guard for tests: the manager starts with its initial state and gets
// the saved one back when the guard goes.
class ReportManagerOverride {
public:
    ReportManagerOverride() : m_saved(ReportManager::The().MutableState()) {
        ReportManager::The().MutableState() = ReportManager::State();
    }
    ~ReportManagerOverride() { ReportManager::The().MutableState() = m_saved; }
    ReportManagerOverride(const ReportManagerOverride&) = delete;
    ReportManagerOverride& operator=(const ReportManagerOverride&) = delete;

private:
    ReportManager::State m_saved;
};
