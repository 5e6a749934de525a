#include "actions/lifecycle/TestConstraint.h"

#include <limits>

#include "actions/downloads/ClientDownloadManager.h"
#include "actions/downloads/DownloadConfiguration.h"
#include "actions/items/ActionConstraints.h"
#include "actions/items/ActionStateCode.h"
#include "actions/items/ActionStateFlags.h"
#include "actions/items/ConsoleLoginHooks.h"
#include "actions/lifecycle/ActionLock.h"
#include "actions/lifecycle/ActionRunState.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/EvaluationHooks.h"
#include "evaluation/guards/GuardReceiver.h"
#include "evaluation/content/OriginKestleID.h"
#include "evaluation/walk/NewEvaluationContext.h"
#include "foundation/bytes/Numeral.h"
#include "foundation/containers/ScopeExit.h"
#include "formats/url/URL.h"
#include "runtime/options/OptionsManager.h"
#include "sites/Notation.h"
#include "sites/Site.h"

namespace {

using Code = ActionStateCode;

constexpr uint32_t KindOf(Code code) { return static_cast<uint32_t>(code); }

// The subscribed site of the URL text; null when none has it.
Site* SubscribedSite(const std::string& url) { return Site::FindSite(URL(ConstData(url))); }

// The clause as a guard in a new evaluation context for the site at index,
// with origin as the origin item; both put back however it ends.
bool ClauseHolds(const Site& site, uint32_t index, uint64_t origin, const std::string& clause) {
    NewEvaluationContext context(site.GetSiteMap(), index, false);
    const uint64_t savedOrigin = OriginKestleID::m_originKestleID;
    ScopeExit restoreOrigin([savedOrigin] { OriginKestleID::m_originKestleID = savedOrigin; });
    OriginKestleID::m_originKestleID = origin;
    GuardReceiver guard(AdviceListReceiver::context);
    return TestClause(guard, clause);
}

// A sub-action's position: the leader's plus its offset. A sum beyond 32
// bits names no item (every index reader checks the range) rather than
// wrapping round to some unrelated one.
uint32_t SubActionIndex(uint32_t leader, uint32_t offset) {
    const uint64_t sum = static_cast<uint64_t>(leader) + offset;
    return sum > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                      : static_cast<uint32_t>(sum);
}

// The download states in which the job itself will tell: the configuration
// is unusable, the files are there, the job runs or waits for its retry.
bool JobWillTell(DownloadManager::Status status) {
    switch (status) {
    case DownloadManager::ConfigurationError:
    case DownloadManager::JobReady:
    case DownloadManager::JobInProgress:
    case DownloadManager::JobWaitingForRetry:
        return true;
    default:
        return false;
    }
}

bool RelayHasDownloads(uint64_t actionId) {
    DownloadConfiguration configuration;
    return ActionRunState::The().DownloadsAvailable(actionId, configuration);
}

}  // namespace

void TestConstraint::Purge() {
    m_kind = 0;
    m_actionId = 0;
    m_remoteAllowed = false;
    m_hasClause = false;
    m_compareStatus = false;
    m_relayMirror = false;
    m_displayOnly = false;
    m_suppressed = false;
    m_siteURL.clear();
    m_clause.clear();
    m_groupActivation.reset();
    m_originItemId = 0;
}

void TestConstraint::Fill(uint32_t kind, uint64_t actionId) {
    Purge();
    m_kind = kind;
    m_actionId = actionId;
}

void TestConstraint::Fill(uint32_t kind, uint64_t actionId, const std::string& siteURL) {
    Fill(kind, actionId);
    m_siteURL = siteURL;
}

void TestConstraint::FillWithStatus(uint32_t kind, uint64_t actionId, const std::string& siteURL,
                                    uint32_t storedStatus) {
    Fill(kind, actionId, siteURL);
    m_storedStatus = storedStatus;
    m_compareStatus = true;
}

void TestConstraint::FillWithClause(uint32_t kind, uint64_t actionId, const std::string& siteURL,
                                    const std::string& clause) {
    Fill(kind, actionId, siteURL);
    m_clause = clause;
    m_hasClause = true;
}

void TestConstraint::FillWithSuppressedClause(uint32_t kind, uint64_t actionId, const std::string& siteURL,
                                              const std::string& clause) {
    FillWithClause(kind, actionId, siteURL, clause);
    m_suppressed = true;
}

void TestConstraint::FillWithSuppressedClause(uint32_t kind, uint64_t actionId, const std::string& siteURL,
                                              const std::string& clause, ConstData originIdText) {
    FillWithSuppressedClause(kind, actionId, siteURL, clause);
    m_originItemId = ConstDataToUint64(originIdText);
}

bool TestConstraint::StillConstrained(const Notation& notation, uint32_t index) {
    const uint16_t flags = notation.ActionState().flagWord;
    bool wait = false;
    switch (m_suppressed ? 0 : m_kind) {
    case KindOf(Code::ActivationFalse):
        wait = m_groupActivation ? GroupActivationWaits(index) : ClauseWaits(index);
        break;
    case KindOf(Code::UserRequirementUnmet):
        wait = UserRequirementWaits();
        break;
    case KindOf(Code::SiteNotSubscribed):
        wait = SiteNotSubscribedWaits();
        break;
    case KindOf(Code::ActionLocked):
        wait = ActionLockWaits();
        break;
    case KindOf(Code::LoginRequired):
        wait = !ConsoleLoginHooks::The().ExistsUILocalLogin();
        break;
    case KindOf(Code::AwaitingDistribution):
        wait = DistributionWaits();
        break;
    case KindOf(Code::AwaitingDownloads):
        wait = DownloadStatusWaits();
        break;
    case KindOf(Code::AwaitingRestart):
        wait = (flags & ActionStateFlags::cRequiresRestart) != 0;
        break;
    case KindOf(Code::AwaitingPossibleRestart):
        wait = (flags & ActionStateFlags::cMayRequireRestart) != 0;
        break;
    default:
        wait = ClauseWaits(index);
        break;
    }
    if (!wait) Purge();
    return wait;
}

bool TestConstraint::GroupActivationWaits(uint32_t index) const {
    const GroupActivationConstraint& group = *m_groupActivation;
    for (uint32_t i = 0; i < group.GetSubActionCount(); ++i) {
        const Site* site = SubscribedSite(group.GetSiteContext(i));
        if (!site) return false;
        const uint32_t at = SubActionIndex(index, group.GetSubActionOffset(i));
        if (ClauseHolds(*site, at, group.GetKestleContext(i), group.GetRelevanceExpression(i))) return false;
    }
    return true;
}

bool TestConstraint::UserRequirementWaits() const {
    const ConsoleLoginHooks& ui = ConsoleLoginHooks::The();
    if (m_siteURL == cRequireUser) {
        if (m_displayOnly) return true;
        if (ui.ExistsUILocalDisplay()) return false;
        return !(m_remoteAllowed && ui.ExistsUIRemoteDisplay());
    }
    if (m_siteURL == cRequireNoUser) {
        if (ui.ExistsUILocalLogin()) return true;
        return m_remoteAllowed && ui.ExistsUIRemoteLogin();
    }
    // No requirement, or one this agent does not know: nothing would
    // release it.
    return true;
}

bool TestConstraint::SiteNotSubscribedWaits() const { return SubscribedSite(m_siteURL) == nullptr; }

bool TestConstraint::ActionLockWaits() const {
    const Site* site = SubscribedSite(m_siteURL);
    return site && IsActionLockActive(*site);
}

bool TestConstraint::DistributionWaits() const {
    const Instant serverDate = EvaluationHooks::The().ApparentServerDate();
    if (!m_relayMirror || OptionsManager::The().MirrorDownloadUrl().IsEmpty()) return serverDate < m_untilTime;
    if (m_untilTime != Instant()) return serverDate < m_untilTime;
    return !RelayHasDownloads(m_actionId);
}

bool TestConstraint::DownloadStatusWaits() const {
    const Site* site = SubscribedSite(m_siteURL);
    if (!site) return false;
    DownloadManager& downloads = ClientDownloadManager::The();
    uint32_t retryInterval = 0;
    if (m_compareStatus) {
        const bool trigger = ActionRunState::The().GetNonTimerTrigger();
        return downloads.DownloadStatus(m_actionId, site->Name(), retryInterval, trigger) == m_storedStatus;
    }
    const DownloadManager::Status status = downloads.DownloadStatus(m_actionId, site->Name(), retryInterval, true);
    return !JobWillTell(status) && !RelayHasDownloads(m_actionId);
}

bool TestConstraint::ClauseWaits(uint32_t index) const {
    if (m_kind == 0 || !m_hasClause) return false;
    const Site* site = SubscribedSite(m_siteURL);
    if (!site) return false;
    return !ClauseHolds(*site, index, m_originItemId, m_clause);
}
