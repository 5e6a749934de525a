// GatherManager: the process-wide gather manager. It decides when each
// subscribed site is gathered (brought to the version its relay announces)
// and runs those gathers one after another: a pass walks the sites (the
// master action site first), picks those due by their schedule, by an
// explicit request or by a retry, synchronises each (Gather::SyncSite),
// logs the outcome, keeps the site's schedule and retry timing and saves
// it. Its time is the process's clock (Instant::Now), so tests run it on a
// fixed clock; the local time of day (for the user period) comes from that
// instant through the C library's local time zone. Main thread only.
#pragma once

#include <cstdint>
#include <map>

#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"
#include "foundation/time/Instant.h"
#include "foundation/time/TimeInterval.h"
#include "transport/http/TransportStatus.h"

class AuthenticationHandler;
class Site;

class GatherManager {
public:
    // An unforced pass runs at most this often (unless a retry is pending
    // or the clock went back).
    static constexpr TimeInterval cPassCheckInterval = TimeInterval::Seconds(60);
    // A retry time this far ahead means the clock was put back.
    static constexpr TimeInterval cClockJumpLimit = TimeInterval::Seconds(30 * 60);
    // The User-Agent of every gather request.
    static constexpr char cAgentName[] = "Tavrel ZIVClient";

    // One synchronisation of site against masthead: Gather::SyncSite with
    // the file-list check, the agent name and removed (null for sites other
    // than action sites). Tests put in their own.
    using RemovalCallback = void (*)(unsigned long long id, const Site& site);
    using Synchronizer = TransportStatus (*)(Site& site, RemovalCallback removed, const FileLocation& masthead,
                                             const char* gatherURL, bool brokenUrls, AuthenticationHandler& auth);
    // Null puts back Gather::SyncSite; returns the previous one.
    static Synchronizer SetSynchronizer(Synchronizer synchronizer);

    // Built on first use, never destroyed (ProcessWide).
    static GatherManager& The();

    // One pass. Without force it runs only when GatherManualOnly is 0, the
    // local time of day lies inside the user period (when
    // GatherOnlyDuringUserPeriod is set; both ends count) and 60 s passed
    // since the last pass check (or a retry is pending, or the clock went
    // back). True only when a site's data were corrupt (code 24): the site
    // was deleted and the pass ended there.
    bool AutomaticGather(bool force, AuthenticationHandler& auth);
    // Marks the master action site (an action site that is no operator
    // site) and runs a forced pass.
    void GatherAction(AuthenticationHandler& auth);
    // Marks the site and runs a forced pass.
    void GatherSite(Site& site, AuthenticationHandler& auth);
    // Marks every site and runs a forced pass.
    void GatherAll(AuthenticationHandler& auth);

    // Clears found; for every site whose URL text (with fragment) has the
    // CRC-32 urlChecksum (ChecksumReceiver::Checksum), compares the site's
    // version (with multiVersion: the CRC of its many-part version without
    // trailing zero parts) with version: equal sets found, different means a
    // gather would follow. True when a gather would follow for some
    // matching site. Changes nothing.
    bool WouldGatherMatchingSites(bool& found, uint32_t version, bool multiVersion, uint32_t urlChecksum) const;
    // The same test; every matching site behind the version gets it as its
    // required version and is marked (actionSiteMatched for an action site,
    // else otherSiteMatched), and when any was marked a forced pass runs
    // (true).
    bool GatherMatchingSites(bool& actionSiteMatched, bool& otherSiteMatched, bool& alreadyCurrent,
                             uint32_t version, bool multiVersion, uint32_t urlChecksum, AuthenticationHandler& auth);

    // Marks every site on Site::list for a gather that does not wait for its
    // retry timer, and remembers that such a retry is due.
    void TriggerNonTimerRetry();
    bool NonTimerRetryDue() const { return m_nonTimerRetryDue; }
    // The gather loop takes the retry (clears the flag).
    void ClearNonTimerRetry() { m_nonTimerRetryDue = false; }

    // The delay before a failed site is tried again, by its failure count
    // after the failure: 1 60 s, 2 300 s, 3 or more 1800 s (0: none).
    static TimeInterval RetryDelay(uint32_t failures);
    // When the site is tried again after a failure (Instant() when no retry
    // is set). Kept here, by site name, until the site is marked or gathered.
    Instant RetryTime(const Site& site) const;
    // Back to the state of a fresh process (tests).
    void ResetForTesting();

private:
    GatherManager() = default;
    template <typename> friend class ProcessWide;

    bool PassAllowed(bool force, Instant now);
    // One site of the pass; true when the pass must end (result in corrupt).
    bool GatherOneSite(Site& site, Site* masterActionSite, bool force, AuthenticationHandler& auth, bool& corrupt);
    void Mark(Site& site);

    bool m_nonTimerRetryDue = false;
    Instant m_lastPassCheck;
    // Retry times of failed sites, by site name.
    std::map<Stringy, Instant> m_retryAt;
};

// The checksum by which a gather command names its site: the CRC-32 of the
// site's URL text.
uint32_t SiteUrlChecksum(const Site& site);
