#include "sites/GatherManager.h"

#include <ctime>
#include <vector>

#include "foundation/languages/ManyVersionToText.h"
#include "foundation/lifetime/ProcessWide.h"
#include "foundation/streams/ChecksumReceiver.h"
#include "runtime/control/ControlManager.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"
#include "sites/SiteContentHooks.h"
#include "sites/SiteServiceHooks.h"
#include "sites/gathering/Gather.h"
#include "sites/gathering/GatheredFileListCheck.h"

namespace {

constexpr char cSiteDeleted[] = "Fatal error gathering from site, site deleted.";
// Schedule options.
constexpr ScheduleOption cPublisherSchedule = 0;
constexpr ScheduleOption cUserSchedule = 1;
constexpr ScheduleOption cManualSchedule = 2;
// Past this many whole repeats since the last scheduled time the schedule
// starts again from now.
constexpr int64_t cMaxCatchUpRepeats = 5;
// The action-after-gather bit that asks for a quick evaluation restart.
constexpr GatherAfterActionFlags cRestartEvaluationFast = 1;

TransportStatus SyncWithGather(Site& site, GatherManager::RemovalCallback removed, const FileLocation& masthead,
                               const char* gatherURL, bool brokenUrls, AuthenticationHandler& auth) {
    Gather gather(site);
    return gather.SyncSite(CheckGatheredFileList, GatherManager::cAgentName, removed, masthead, gatherURL, brokenUrls,
                           auth);
}

GatherManager::Synchronizer gSynchronizer = SyncWithGather;

bool AtVersion(const Site& site, uint32_t version, bool multiVersion) {
    const uint32_t siteVersion =
        multiVersion ? CRC(WithoutTrailingZeroes(site.GetManyVersion())) : site.GetVersion();
    return siteVersion == version;
}

// Seconds since local midnight; 0 when the local time cannot be had.
uint32_t LocalSecondsOfDay(Instant now) {
    const time_t seconds = static_cast<time_t>(now.WholeSeconds());
    struct tm local {};
    if (!localtime_r(&seconds, &local)) return 0;
    return static_cast<uint32_t>(3600 * local.tm_hour + 60 * local.tm_min + local.tm_sec);
}

// The master action site on Site::list (the action manager hands it out const).
Site* MasterActionSite() {
    const Site* held = SiteServiceHooks::The().ActionSite();
    for (Site* site = Site::list; site; site = site->Next()) {
        if (site == held) return site;
    }
    return nullptr;
}

// The repeat of the site's schedule in seconds (a repeat below 1 s counts
// as 1 s, so a repeat of 0 neither divides by zero nor makes the site due
// without end); 0 when the schedule never makes the site due.
int64_t RepeatSeconds(const Site& site, bool force) {
    const SiteSchedule& schedule = site.Schedule();
    int64_t repeat = 0;
    switch (schedule.option) {
    case cPublisherSchedule:
        repeat = schedule.publisherRepeat;
        break;
    case cUserSchedule:
        repeat = schedule.userRepeat;
        break;
    case cManualSchedule:
        if (!force) return 0;
        repeat = 1;
        break;
    default:
        if (!site.IsAnyActionSite()) return 0;
        repeat = schedule.publisherRepeat;
        break;
    }
    return repeat < 1 ? 1 : repeat;
}

// last scheduled + (back-off + 1) x repeat has come.
bool Due(const Site& site, int64_t repeat, Instant now) {
    const int64_t last = site.Statistics().lastScheduled.WholeSeconds();
    const int64_t periods = static_cast<int64_t>(site.Statistics().backOffCount) + 1;
    // Both factors are below 2^33, so the product fits.
    return last + periods * repeat <= now.WholeSeconds();
}

// The next scheduled time after a success: the last scheduled time moved on
// by the whole repeats that have passed, or now when more than five have.
Instant NextScheduled(const Site& site, int64_t repeat, Instant now) {
    const Instant last = site.Statistics().lastScheduled;
    const int64_t elapsed = (now - last).WholeSeconds();
    const int64_t periods = elapsed > 0 ? elapsed / repeat : 0;
    if (periods > cMaxCatchUpRepeats) return now;
    return last + TimeInterval::Seconds(periods * repeat);
}

// The masthead the site's file lists are verified against; false when the
// site needs the master action site's and there is none.
bool MastheadFor(const Site& site, const Site* masterActionSite, FileLocation& masthead) {
    if (site.IsOperatorSite() || site.IsCustomSite()) {
        if (!masterActionSite) return false;
        masthead = StoragePath::SiteMastheadLocation(masterActionSite->LocalDirectory());
        return true;
    }
    masthead = StoragePath::SiteMastheadLocation(site.LocalDirectory());
    return true;
}

void LogOutcome(const Site& site, const TransportStatus& status, const Stringy& gatherURL) {
    Stringy text;
    if (status.GetSuccess()) {
        text = "Successful Synchronization with KesSite (version ";
        const auto many = ManyVersionToText(WithoutTrailingZeroes(site.GetManyVersion()));
        if (!many.IsEmpty()) {
            text += many.Text();
        } else {
            text += Stringy(site.GetVersion());
        }
        text += ") - '";
        text += gatherURL;
        text += "'";
    } else {
        text = "FAILED to Synchronize - ";
        text += status.TransportStatusCodeAsText();
        if (!status.TransportStatusHelperText().IsEmpty()) {
            text += " - ";
            text += status.TransportStatusHelperText();
        }
    }
    Log::MakeEntry(site, text.CString());
    EMsg::SiteSynchronization(site.Name().CString(), text.CString());
}

}  // namespace

GatherManager::Synchronizer GatherManager::SetSynchronizer(Synchronizer synchronizer) {
    Synchronizer previous = gSynchronizer;
    gSynchronizer = synchronizer ? synchronizer : SyncWithGather;
    return previous;
}

GatherManager& GatherManager::The() {
    static ProcessWide<GatherManager> manager;
    return *manager;
}

TimeInterval GatherManager::RetryDelay(uint32_t failures) {
    if (failures == 0) return TimeInterval();
    if (failures == 1) return TimeInterval::Seconds(60);
    if (failures == 2) return TimeInterval::Seconds(300);
    return TimeInterval::Seconds(1800);
}

Instant GatherManager::RetryTime(const Site& site) const {
    auto found = m_retryAt.find(site.Name());
    return found == m_retryAt.end() ? Instant() : found->second;
}

void GatherManager::ResetForTesting() {
    m_nonTimerRetryDue = false;
    m_lastPassCheck = Instant();
    m_retryAt.clear();
}

void GatherManager::TriggerNonTimerRetry() {
    for (Site* site = Site::list; site; site = site->Next()) site->SetNonTimerGather(true);
    m_nonTimerRetryDue = true;
}

void GatherManager::Mark(Site& site) {
    site.MarkForAutomaticGather();
    m_retryAt.erase(site.Name());
}

bool GatherManager::PassAllowed(bool force, Instant now) {
    if (force) return true;
    OptionsManager& options = OptionsManager::The();
    if (options.GatherManualOnly()) return false;
    if (options.GatherOnlyDuringUserPeriod()) {
        const uint32_t secondsOfDay = LocalSecondsOfDay(now);
        if (secondsOfDay < options.GatherUserPeriodStart() || secondsOfDay > options.GatherUserPeriodEnd()) return false;
    }
    if (m_nonTimerRetryDue || now < m_lastPassCheck) return true;
    if (now - m_lastPassCheck < cPassCheckInterval) return false;
    m_lastPassCheck = now;
    return true;
}

bool GatherManager::AutomaticGather(bool force, AuthenticationHandler& auth) {
    if (!PassAllowed(force, Instant::Now())) return false;
    m_nonTimerRetryDue = false;
    m_lastPassCheck = Instant::Now();

    Site* master = MasterActionSite();
    std::vector<Site*> pass;
    if (master) pass.push_back(master);
    for (Site* site = Site::list; site; site = site->Next()) {
        if (site != master) pass.push_back(site);
    }

    for (Site* site : pass) {
        if (ControlManager::The().GetStopRequest()) return false;
        bool corrupt = false;
        if (GatherOneSite(*site, master, force, auth, corrupt)) return corrupt;
    }

    bool restartFast = false;
    for (Site* site = Site::list; site; site = site->Next()) {
        if (!site->Statistics().lastSyncSucceeded || site->GetActionAfterGather() == 0) continue;
        restartFast = restartFast || (site->GetActionAfterGather() & cRestartEvaluationFast) != 0;
        site->SetActionAfterGather(0);
    }
    if (restartFast) SiteContentHooks::The().RestartEvaluationFast();
    m_lastPassCheck = Instant::Now();
    return false;
}

bool GatherManager::GatherOneSite(Site& site, Site* master, bool force, AuthenticationHandler& auth,
                                  bool& corrupt) {
    const SiteServiceHooks& actions = SiteServiceHooks::The();
    if (site.IsAnyActionSite()) {
        if (!master) return false;
        if (&site != master && !(site.Schedule() == master->Schedule())) {
            site.SetScheduleOption(master->Schedule().option);
            site.SetUserRepeat(master->Schedule().userRepeat);
            site.SetPublisherRepeat(master->Schedule().publisherRepeat);
        }
    }
    if (!actions.AnyActionSiteIsOriginSite() && actions.IsActionOriginSite(site)) return false;

    const Instant now = Instant::Now();
    if (site.Statistics().lastScheduled > now) site.FixInvalidGatherDates();
    const int64_t repeat = RepeatSeconds(site, force);
    if (repeat == 0 || !Due(site, repeat, now)) return false;

    // A retry time set here stands in for the site's marked time until the
    // site is marked again through this manager or gathered.
    auto retry = m_retryAt.find(site.Name());
    const Instant marked = retry != m_retryAt.end() ? retry->second : site.MarkedForGatherTime();
    if (now < marked && !site.GetNonTimerGatherFlag()) {
        if (marked - now >= cClockJumpLimit) m_retryAt[site.Name()] = now + TimeInterval::Seconds(1);
        return false;
    }

    ControlManager::The().SaveChangedSites();
    const Instant next = NextScheduled(site, repeat, now);

    FileLocation masthead;
    if (!MastheadFor(site, master, masthead)) return false;
    Stringy gatherURL;
    OptionsManager::The().BuildGatherUrl(site.IsAnyActionSite(), site.UrlText().AsConstData(), gatherURL);
    EMsg::GatheringFromSite(site.Name());
    const TransportStatus status =
        gSynchronizer(site, site.IsAnyActionSite() ? NotifyActionDeleted : nullptr, masthead, gatherURL.CString(),
                      actions.ServerNeedsBrokenUrls(), auth);
    LogOutcome(site, status, gatherURL);

    if (status.Code() == cTransportSiteCorrupted) {
        if (&site == master) actions.SetActionSite(nullptr);
        EMsg::DebugMessage(cSiteDeleted);
        SiteContentHooks::The().DeleteSite(site);
        try {
            OptionsManager::The().SetFullReportNeeded(true);
        } catch (const DebuggableException&) {
            // The marker is only a request; the next report may still be full.
        }
        corrupt = true;
        return true;
    }

    if (site.Statistics().lastSyncSucceeded) {
        site.SetLastScheduled(next);
        site.SetNonTimerGatherFlag(false);
        m_retryAt.erase(site.Name());
    } else if (site.GetNonTimerGatherFlag()) {
        site.SetNonTimerGatherFlag(false);
    } else {
        const uint32_t failures = site.Statistics().failedSyncs;
        m_retryAt[site.Name()] = now + RetryDelay(failures);
        // The fourth failure in a row gives up on the version a command asked for.
        if (failures == 4) site.SetRequiredVersion(0, false);
        site.SetStatusText();
    }
    try {
        site.Save();
    } catch (const DebuggableException&) {
        // The site stays changed; the next save of changed sites writes it.
    }
    return false;
}

void GatherManager::GatherAction(AuthenticationHandler& auth) {
    for (Site* site = Site::list; site; site = site->Next()) {
        if (site->IsMasterActionSite()) Mark(*site);
    }
    AutomaticGather(true, auth);
}

void GatherManager::GatherSite(Site& site, AuthenticationHandler& auth) {
    Mark(site);
    AutomaticGather(true, auth);
}

void GatherManager::GatherAll(AuthenticationHandler& auth) {
    for (Site* site = Site::list; site; site = site->Next()) Mark(*site);
    AutomaticGather(true, auth);
}

bool GatherManager::WouldGatherMatchingSites(bool& found, uint32_t version, bool multiVersion,
                                             uint32_t urlChecksum) const {
    found = false;
    bool wouldGather = false;
    for (const Site* site = Site::list; site; site = site->Next()) {
        if (SiteUrlChecksum(*site) != urlChecksum) continue;
        if (AtVersion(*site, version, multiVersion)) {
            found = true;
        } else {
            wouldGather = true;
        }
    }
    return wouldGather;
}

bool GatherManager::GatherMatchingSites(bool& actionSiteMatched, bool& otherSiteMatched, bool& alreadyCurrent,
                                        uint32_t version, bool multiVersion, uint32_t urlChecksum,
                                        AuthenticationHandler& auth) {
    actionSiteMatched = otherSiteMatched = alreadyCurrent = false;
    bool marked = false;
    for (Site* site = Site::list; site; site = site->Next()) {
        if (SiteUrlChecksum(*site) != urlChecksum) continue;
        if (AtVersion(*site, version, multiVersion)) {
            alreadyCurrent = true;
            continue;
        }
        site->SetRequiredVersion(version, multiVersion);
        Mark(*site);
        (site->IsAnyActionSite() ? actionSiteMatched : otherSiteMatched) = true;
        marked = true;
    }
    if (marked) AutomaticGather(true, auth);
    return marked;
}

uint32_t SiteUrlChecksum(const Site& site) {
    ChecksumReceiver checksum;
    checksum.Start();
    checksum.Receive(site.UrlText().AsConstData());
    return checksum.Checksum();
}
