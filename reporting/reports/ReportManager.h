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
// deletion of an action's stored results. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/strings/Stringy.h"
#include "foundation/time/Instant.h"

class MessageLocation;
class Notation;
class ReportFile;
class Site;

class ReportManager {
public:
    // At most this many unsubscribe fragments wait at a time.
    static constexpr uint32_t cMaxUnsubscribeFragments = 10;

    // Built on first use, destroyed at process exit.
    static ReportManager& The();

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

    // Where the time of an unsubscribe fragment comes from; tests set a
    // fixed one (null: the real clock).
    using Clock = Instant (*)();
    static void SetClock(Clock clock);

private:
    std::vector<Stringy> m_deletedSites;
    std::vector<uint64_t> m_deletedActions;

    ReportManager() = default;

    bool m_forceReport = false;
    bool m_reportPending = false;
    bool m_ignorePropertySchedules = false;
    bool m_forceColumnUpdate = false;
};
