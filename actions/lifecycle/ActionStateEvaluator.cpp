#include "actions/lifecycle/ActionStateEvaluator.h"

#include <limits>
#include <string>

#include "actions/downloads/ClientDownloadManager.h"
#include "actions/downloads/DownloadRelayHooks.h"
#include "actions/downloads/JobThread.h"
#include "actions/items/ActionConstraints.h"
#include "actions/items/ActionData.h"
#include "actions/items/ActionFieldReceiver.h"
#include "actions/items/ActionGroupHeaderSet.h"
#include "actions/items/ActionStateCode.h"
#include "actions/items/ActionStateFlags.h"
#include "actions/items/LocateActionParts.h"
#include "actions/items/ParseActionUIFlags.h"
#include "actions/lifecycle/ActionDistributionHooks.h"
#include "actions/lifecycle/ActionLock.h"
#include "actions/lifecycle/ActionLogLine.h"
#include "actions/lifecycle/ActionManager.h"
#include "actions/lifecycle/ActiveAction.h"
#include "actions/lifecycle/DownloadFailures.h"
#include "actions/lifecycle/TestConstraint.h"
#include "actions/script/BuildActionMirrorDownloadList.h"
#include "evaluation/AdviceListReceiver.h"
#include "evaluation/ContentEvaluationTimer.h"
#include "evaluation/EvaluationHooks.h"
#include "evaluation/GuardReceiver.h"
#include "evaluation/MessageLocation.h"
#include "evaluation/OriginKestleID.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationReference.h"
#include "evaluation/ondemand/RelevantMessage.h"
#include "evaluation/walk/NewEvaluationContext.h"
#include "foundation/bytes/Numeral.h"
#include "foundation/containers/ScopeExit.h"
#include "foundation/streams/LineMaker.h"
#include "foundation/streams/StringReceiver.h"
#include "formats/mime/MessageMaker.h"
#include "formats/mime/ReadMessageFile.h"
#include "formats/url/URL.h"
#include "runtime/logs/EMsg.h"
#include "runtime/options/OptionsManager.h"
#include "sites/Notation.h"
#include "sites/Site.h"

namespace {

using Code = ActionStateCode;
using Header = ActionGroupHeaderSet::Header;

constexpr uint32_t Kind(Code code) { return static_cast<uint32_t>(code); }
constexpr uint32_t cRandomMask = 0x7FFFFFFFu;

// A fixed-capacity field receives the first bytes of the value.
template <uint32_t N>
void SetField(BufferOfCapacity<N>& field, ConstData value) {
    field.Clear();
    field.GetBuffer() << (value.Length() > N ? value.Sub(0, N) : value);
}

std::string ReadBytes(const MessageLocation& item, const Range<uint32_t>& range) {
    std::string bytes;
    StringReceiver receiver(bytes);
    ReadFile(item.File().Location(), receiver, range.begin, range.end);
    return bytes;
}

// The action part's header fields into data, fed as a message until the
// receiver wants no more; the false clause, when one was false.
std::string ReadHeaderFields(ActionData& data, ConstData part, bool grouped) {
    ActionFieldReceiver receiver(data, !grouped, grouped);
    MessageMaker messages(receiver);
    LineMaker lines(messages);
    constexpr uint32_t cChunk = 2048;
    uint32_t fed = 0;
    lines.Start();
    while (fed < part.Length() && receiver.KeepReading()) {
        const uint32_t next = part.Length() - fed > cChunk ? fed + cChunk : part.Length();
        lines.Receive(part.Sub(fed, next));
        fed = next;
    }
    lines.ReceiveEnd();
    return data.m_stateSet ? receiver.ClauseText() : std::string();
}

// A decimal period in minutes; 0 when empty, not a number or beyond 32 bits.
uint32_t PeriodMinutes(ConstData text) {
    uint64_t value = 0;
    if (!ConstDataToUint64(text, value) || value > std::numeric_limits<uint32_t>::max()) return 0;
    return static_cast<uint32_t>(value);
}

bool IsRunnableScriptType(const MIMEType& type) {
    return type == ActiveAction::ActionScriptType() || type == ActiveAction::OctetStreamType() ||
           type == ActiveAction::ShType();
}

// The copy of a 7.0-format item's group headers into its record.
void CopyGroupHeaders(const ActionGroupHeaderSet& headers, ActionData& data) {
    SetField(data.m_ui1, headers.Text(ActionGroupHeaderSet::cUI1));
    data.m_confirmationMessage = headers.String(ActionGroupHeaderSet::cConfirmationMessage);
    const std::string& title = headers.String(ActionGroupHeaderSet::cMessageTitle);
    if (!title.empty()) data.m_subject = Stringy(title.c_str());
    data.m_allowPostponeSeconds = headers.Number(ActionGroupHeaderSet::cAllowPostponeSeconds);
    data.m_autorunSeconds = headers.Number(ActionGroupHeaderSet::cAutorunSeconds);
    data.m_uiName = headers.String(ActionGroupHeaderSet::cUIName);
    data.m_endUserGroup = headers.String(ActionGroupHeaderSet::cEndUserGroup);
    SetField(data.m_deadlineToRun, headers.Text(ActionGroupHeaderSet::cDeadlineToRun));
    data.m_shortDescription = headers.String(ActionGroupHeaderSet::cShortDescription);
    data.m_requestSave = headers.Number(ActionGroupHeaderSet::cRequestSave);
    SetField(data.m_postActionShutdown, headers.Text(ActionGroupHeaderSet::cPostActionShutdown));
    data.m_shutdownAllowCancel = headers.Number(ActionGroupHeaderSet::cShutdownAllowCancel);
    data.m_shutdownPostponeSeconds = headers.Number(ActionGroupHeaderSet::cShutdownPostponeSeconds);
    SetField(data.m_postMessageTitle, headers.String(ActionGroupHeaderSet::cPostActionMessageTitle));
    SetField(data.m_postMessageText, headers.String(ActionGroupHeaderSet::cPostActionMessageText));
    SetField(data.m_progressTitle, headers.String(ActionGroupHeaderSet::cProgressTitle));
    SetField(data.m_progressText, headers.String(ActionGroupHeaderSet::cProgressText));
    data.m_offerCategory = headers.String(ActionGroupHeaderSet::cOfferCategory);
    data.m_offerHtml = headers.String(ActionGroupHeaderSet::cOfferHtml);
    data.m_remoteConsoles = headers.Number(ActionGroupHeaderSet::cRemoteConsoles);
    const ConstData requirement = headers.Text(ActionGroupHeaderSet::cActiveUserRequirement);
    if (!requirement.IsEmpty()) {
        data.m_runWithoutUser = requirement == ConstData("None");
        data.m_requireUser = requirement == ConstData("RequireUser");
    }
    data.m_trivial = headers.Number(ActionGroupHeaderSet::cTrivialAction) == 1;
    data.m_lockingExempt = headers.String(ActionGroupHeaderSet::cLockingExempt);
}

// One evaluation: the item, its record and what the steps learn on the way.
class SingleActionEvaluation {
public:
    SingleActionEvaluation(ActionManager& manager, uint32_t index, MessageLocation& location,
                           const ActionGroupHeaderSet* headers, ActionData& data, bool checkDownloads,
                           bool continuation, TestConstraint* constraint, bool offerPending)
        : m_manager(manager), m_index(index), m_location(location), m_headers(headers), m_data(data),
          m_checkDownloads(checkDownloads), m_continuation(continuation), m_constraint(constraint),
          m_offerPending(offerPending), m_id(location.Id()),
          m_grouped(headers != nullptr && location.Has(Notation::cActionContent70)) {}

    bool Run();
    // The evaluation said no but the action keeps its place on the download
    // pending list.
    bool KeepsPending() const { return m_keepPending; }
    // The state was saved (and must be put back when an exception leaves).
    bool StateSaved() const { return m_stateSaved; }
    void RestoreState() {
        m_data.m_stateCode = m_savedCode;
        m_data.m_stateSet = m_savedSet;
    }

private:
    bool Relevance(const MIMEType& topType);
    bool RestartMarks();
    bool GroupConstraints();
    bool ActionLocked();
    bool UIFlags();
    bool Distribution(uint32_t periodMinutes);
    bool DownloadsAvailableNow();
    bool Downloads();
    void FillDownloadListIfEmpty();

    bool SetCode(Code code) {
        m_data.m_stateCode = StoredCode(code);
        m_data.m_stateSet = 1;
        return false;
    }
    bool Hold(Code code) {
        m_keepPending = true;
        return SetCode(code);
    }
    std::string ScriptOf(const std::string& partBytes) const {
        return m_data.m_bodyStart < partBytes.size() ? partBytes.substr(m_data.m_bodyStart) : std::string();
    }
    std::string SiteContext() const { return MakeString(m_data.m_siteContext.Text()); }
    void WriteDistributionStart(Instant start) {
        NotationReference notation(m_location);
        notation.Set()->ActionState().distributionStart = start;
    }

    ActionManager& m_manager;
    const uint32_t m_index;
    MessageLocation& m_location;
    const ActionGroupHeaderSet* m_headers;
    ActionData& m_data;
    const bool m_checkDownloads;
    const bool m_continuation;
    TestConstraint* m_constraint;
    const bool m_offerPending;
    const uint64_t m_id;
    const bool m_grouped;
    bool m_keepPending = false;
    bool m_stateSaved = false;
    uint8_t m_savedCode = 0;
    uint8_t m_savedSet = 0;
    bool m_requiresDownloads = false;
};

bool SingleActionEvaluation::Run() {
    Range<uint32_t> script, description;
    Stringy subject;
    MIMEType topType;
    bool located = false;
    if (!m_continuation) {
        ContentEvaluationTimer timer("Evaluate Action State", m_location);
        RelevantMessage relevance(m_index, m_location);
        AdviceList::TheAdviceList().UpdateRelevance(m_location, m_index, relevance.Result(), relevance.Targeted(),
                                                    relevance.Failed(), relevance.Expired(), relevance.Applicable(),
                                                    relevance.BecameApplicable(), false);
        located = LocateActionParts(m_location, script, description, subject, topType);
        if (!Relevance(topType)) return false;
        if (!RestartMarks()) return false;
    } else {
        located = LocateActionParts(m_location, script, description, subject, topType);
    }

    m_savedCode = m_data.m_stateCode;
    m_savedSet = m_data.m_stateSet;
    m_stateSaved = true;
    m_data.m_stateCode = 0;
    m_data.m_stateSet = 0;
    m_data.m_runWithoutUser = 1;

    if (!located) return false;
    m_data.m_subject = subject;

    // The action part's body: its header fields, then the script.
    const std::string partBytes = ReadBytes(m_location, script);
    std::string clause;
    {
        ContentEvaluationTimer timer("Action Constraints", m_location);
        clause = ReadHeaderFields(m_data, ConstData(partBytes), m_grouped);
    }
    m_data.m_site = Site::FindSite(URL(m_data.m_siteContext.Text()));
    uint32_t periodMinutes = 0;
    if (!m_grouped) {
        if (m_data.m_stateSet && !m_continuation && !m_offerPending) {
            if (m_constraint)
                m_constraint->FillWithSuppressedClause(m_data.m_stateCode, m_id, SiteContext(), clause,
                                                       m_data.m_kestleContext.Text());
            return false;
        }
        periodMinutes = PeriodMinutes(m_data.m_distributionPeriod.Text());
    } else {
        periodMinutes = m_headers->Number(ActionGroupHeaderSet::cDistributionPeriod);
        if (!m_continuation && !m_offerPending && !GroupConstraints()) return false;
        CopyGroupHeaders(*m_headers, m_data);
    }

    if (m_data.m_parameters) m_data.m_parameters->MarkPreDownloadEntries();
    m_requiresDownloads = m_data.m_requiresDownloads.Text() == ConstData("1");

    if (!m_continuation) {
        if (!ConstDataToUint64(m_data.m_kestleContext.Text(), m_data.m_originId)) return SetCode(Code::BadOriginId);
        if (!m_data.m_site) {
            if (m_constraint) m_constraint->Fill(Kind(Code::SiteNotSubscribed), m_id, SiteContext());
            return SetCode(Code::SiteNotSubscribed);
        }
        if (m_data.m_bodyStart >= partBytes.size()) return SetCode(Code::EmptyScript);
    }

    if (m_grouped && m_continuation) return true;
    if (m_offerPending) return UIFlags();

    if (!m_location.Has(Notation::cActionContent70) && description.begin != description.end &&
        !m_data.m_ui1.IsEmpty())
        m_data.m_description = ReadBytes(m_location, description);
    m_data.m_script = ScriptOf(partBytes);

    if (!IsRunnableScriptType(m_data.m_contentType)) return Hold(Code::UnsupportedScriptType);
    if (m_continuation) return true;
    if (ActionLocked()) return Hold(Code::ActionLocked);
    if (!UIFlags()) return false;
    if (!m_checkDownloads) return true;

    if (periodMinutes != 0) {
        if (!Distribution(periodMinutes)) return false;
    } else if (!DownloadsAvailableNow()) {
        return false;
    }
    if (m_requiresDownloads) return Downloads();
    return true;
}

bool SingleActionEvaluation::Relevance(const MIMEType& topType) {
    if (topType.Code() != MIMEType::cMultipartRelated) return false;
    if (!m_location.Has(Notation::cRelevant)) {
        m_keepPending = true;
        return false;
    }
    return true;
}

bool SingleActionEvaluation::RestartMarks() {
    uint16_t flags = 0;
    {
        NotationReference notation(m_location);
        flags = notation->ActionState().flagWord;
    }
    Code code = Code::NoState;
    if (flags & ActionStateFlags::cRequiresRestart)
        code = Code::AwaitingRestart;
    else if (flags & ActionStateFlags::cMayRequireRestart)
        code = Code::AwaitingPossibleRestart;
    else
        return true;
    if (m_constraint) m_constraint->Fill(Kind(code), m_id);
    return SetCode(code);
}

bool SingleActionEvaluation::GroupConstraints() {
    ContentEvaluationTimer timer("Evaluate Single Action Constraints", m_location);
    const ActionGroupHeaderSet& headers = *m_headers;
    NewEvaluationContext context(m_data.m_site ? m_data.m_site->GetSiteMap() : nullptr, m_index, false);
    const uint64_t savedOrigin = OriginKestleID::m_originKestleID;
    ScopeExit restoreOrigin([savedOrigin] { OriginKestleID::m_originKestleID = savedOrigin; });
    OriginKestleID::m_originKestleID = ConstDataToUint64(m_data.m_kestleContext.Text());
    GuardReceiver guard(AdviceListReceiver::context);

    std::string failed;
    auto held = [&](Code code) {
        if (m_constraint) m_constraint->FillWithClause(Kind(code), m_id, SiteContext(), failed);
        return Hold(code);
    };
    if (!TestActivationConstraint(guard, headers, &failed)) return held(Code::ActivationFalse);
    if (!TestTimeRangeConstraint(guard, headers, &failed)) return held(Code::TimeRangeOutside);
    if (!TestStartTimeConstraint(guard, headers, &failed)) return held(Code::StartTimeAhead);
    uint32_t remoteConsoles = 0;
    bool uiRequested = false;
    if (!TestUserConstraint(headers, remoteConsoles, uiRequested, &failed)) {
        if (m_constraint) {
            m_constraint->Fill(Kind(Code::UserRequirementUnmet), m_id, failed);
            m_constraint->SetUserRequirement(remoteConsoles != 0, uiRequested);
        }
        return Hold(Code::UserRequirementUnmet);
    }
    if (!TestRetryCountConstraint(guard, headers, &failed)) return held(Code::RetryLimitReached);
    if (!TestRetryDelayConstraint(guard, headers, &failed)) return held(Code::RetryDelayPending);
    if (!TestTryCountConstraint(guard, headers, &failed)) return held(Code::TryLimitReached);
    if (!TestActionDependencyConstraint(guard, headers, &failed)) return held(Code::DependencyUnmet);
    const std::string& exempt = headers.String(ActionGroupHeaderSet::cLockingExempt);
    if (!exempt.empty() && exempt != "1" && !TestLockedConstraint(guard, headers, &failed))
        return held(Code::LockedByRelevance);
    if (!TestMinimumRequiredVersionConstraint(guard, headers, &failed)) return held(Code::ClientTooOld);
    return true;
}

bool SingleActionEvaluation::ActionLocked() {
    const std::string& exempt = m_data.m_lockingExempt;
    const bool locked = (exempt == "0" && IsActionLockActive()) || (exempt != "1" && IsActionLockActive(*m_data.m_site));
    if (locked && m_constraint) m_constraint->Fill(Kind(Code::ActionLocked), m_id, SiteContext());
    return locked;
}

bool SingleActionEvaluation::UIFlags() {
    if (m_data.m_ui1.IsEmpty() || ParseActionUIFlags(m_data.m_ui1.Text(), m_data)) return true;
    m_keepPending = true;
    return false;
}

bool SingleActionEvaluation::Distribution(uint32_t periodMinutes) {
    Instant start;
    {
        NotationReference notation(m_location);
        start = notation->ActionState().distributionStart;
    }
    const bool relayMirror = m_requiresDownloads && !OptionsManager::The().MirrorDownloadUrl().IsEmpty();
    auto awaiting = [&] {
        if (m_constraint) {
            m_constraint->Fill(Kind(Code::AwaitingDistribution), m_id);
            m_constraint->SetDistribution(start, m_requiresDownloads);
        }
        return Hold(Code::AwaitingDistribution);
    };
    if (relayMirror && start == Instant() && !m_manager.DownloadsAvailable(m_id, m_data.m_downloadConfiguration))
        return awaiting();

    const Instant now = EvaluationHooks::The().ApparentServerDate();
    if (start == Instant()) {
        const uint32_t random = ActionDistributionHooks::The().GetRandomNumber(*m_data.m_site);
        const uint64_t delay = ActionStateEvaluator::DistributionDelaySeconds(periodMinutes, random);
        start = now + TimeInterval::Seconds(static_cast<int64_t>(delay));
        WriteDistributionStart(start);
        if (relayMirror) WriteActionLogLine(m_id, "Action temporal distribution - delay for " + std::to_string(delay) + " seconds.");
    }
    if (now < start) return awaiting();
    if (!relayMirror) return true;
    if (DownloadRelayHooks::The().DownloadsAvailable(m_id, m_data.m_downloadConfiguration)) {
        WriteActionLogLine(m_id, "Distributed - DownloadsAvailable");
        return true;
    }
    start = Instant();
    WriteDistributionStart(start);
    return awaiting();
}

bool SingleActionEvaluation::DownloadsAvailableNow() {
    if (!m_requiresDownloads || OptionsManager::The().MirrorDownloadUrl().IsEmpty()) return true;
    uint32_t retryInterval = 0;
    switch (ClientDownloadManager::The().DownloadStatus(m_id, m_data.m_site->Name(), retryInterval, true)) {
    case DownloadManager::JobReady:
    case DownloadManager::JobInProgress:
    case DownloadManager::ConfigurationError:
    case DownloadManager::JobWaitingForRetry:
        return true;
    default:
        break;
    }
    if (!m_manager.DownloadsAvailable(m_id, m_data.m_downloadConfiguration)) {
        if (m_constraint) m_constraint->Fill(Kind(Code::AwaitingDownloads), m_id, SiteContext());
        // The manager listed the action again to time the next question to
        // the relay; taking it off would make every pass ask at once.
        return Hold(Code::AwaitingDownloads);
    }
    WriteActionLogLine(m_id, "Non-Distributed - DownloadsAvailable");
    return true;
}

void SingleActionEvaluation::FillDownloadListIfEmpty() {
    if (m_data.m_downloads.GetCount() == 0)
        BuildActionMirrorDownloadList(m_data.m_downloads, ConstData(m_data.m_script), m_data.m_parameters.Get());
}

bool SingleActionEvaluation::Downloads() {
    const OptionsManager& options = OptionsManager::The();
    DownloadManager::SetThinPipeThreshHold(options.GetDownloadChannelThreshold());
    JobThread::SetMaxRetries(options.GetDownloadRetryLimit());
    JobThread::SetRetryIntervalMinutes(options.GetDownloadRetryMinutes());
    JobThread::SetDownloadLimitBytesPerSecond(options.GetDownloadLimitBytesPerSecond());
    JobThread::SetThrottleGroup(options.GetThrottleGroup());
    JobThread::SetDynamicThrottleSettings(options.GetDynamicThrottleEnabled(),
                                          options.GetDynamicThrottleMaxBytesPerSecond(),
                                          options.GetDynamicThrottleMinBytesPerSecond(),
                                          options.GetDynamicThrottlePercentage());
    JobThread::SetDownloadInactivityTimeout(options.GetDownloadInactivityTimeout());

    ClientDownloadManager& downloads = ClientDownloadManager::The();
    const Stringy& group = m_data.m_site->Name();
    uint32_t retryInterval = 0;
    const DownloadManager::Status status =
        downloads.DownloadStatus(m_id, group, retryInterval, m_manager.GetNonTimerTrigger());
    switch (status) {
    case DownloadManager::Busy:
        EMsg::ActionDebugMessage(m_id, "Busy -  add to pending list for 1 second");
        m_manager.AddToDownloadPendingList(m_id, TimeInterval::Seconds(1));
        break;
    case DownloadManager::ConfigurationError:
        WriteActionLogLine(m_id, "ConfigurationError - failing action");
        throw DownloadConfigurationError();
    case DownloadManager::JobReady:
        FillDownloadListIfEmpty();
        WriteActionLogLine(m_id, "JobReady - ok to start");
        return true;
    case DownloadManager::JobFailed:
        WriteActionLogLine(m_id, "JobFailed - cancel and fail action");
        downloads.Cancel(m_id, group);
        throw DownloadJobFailed();
    case DownloadManager::JobInProgress:
        EMsg::ActionDebugMessage(m_id, "JobInProgress - add to pending list");
        m_manager.AddToDownloadPendingList(m_id, TimeInterval::Seconds(3600));
        break;
    case DownloadManager::JobStartable: {
        FillDownloadListIfEmpty();
        if (m_data.m_downloads.GetCount() == 0) {
            WriteActionLogLine(m_id, "Empty download list, starting anyway");
            return true;
        }
        m_data.m_downloadConfiguration.SetProxy(options.GetProxyUser(), options.GetProxyPass(),
                                                options.GetProxyServer(), options.GetProxyPort());
        const bool trigger = m_manager.GetNonTimerTrigger();
        const DownloadManager::Status submitted =
            downloads.ProcessJobRequest(m_id, group, m_data.m_downloads, m_data.m_downloadConfiguration, !trigger);
        m_manager.ClearNonTimerTrigger();
        if (submitted == DownloadManager::JobInProgress) {
            WriteActionLogLine(m_id, "Submitting download request");
            for (uint32_t i = 0; i < m_data.m_downloads.GetCount(); ++i)
                WriteActionLogLine(m_id, "Download url: '" + std::string(m_data.m_downloads.GetDownloadFileInfo(i).m_url.CString()) + "'");
        } else if (submitted == DownloadManager::JobReady) {
            WriteActionLogLine(m_id, "JobReady - ok to start");
            return true;
        } else {
            WriteActionLogLine(m_id, "Busy after ProcessJobRequest -  add to pending list 1 second");
            m_manager.AddToDownloadPendingList(m_id, TimeInterval::Seconds(1));
        }
        break;
    }
    case DownloadManager::JobWaitingForRetry:
        EMsg::ActionDebugMessage(m_id, "JobWaitingForRetry - add to pending list eta + 10");
        m_manager.AddToDownloadPendingList(m_id, TimeInterval::Seconds(int64_t{retryInterval} * 60 + 10));
        break;
    }
    if (m_constraint &&
        (status == DownloadManager::Busy || status == DownloadManager::JobInProgress ||
         status == DownloadManager::JobWaitingForRetry))
        m_constraint->FillWithStatus(Kind(Code::AwaitingDownloads), m_id, SiteContext(), status);
    return Hold(Code::AwaitingDownloads);
}

}  // namespace

bool ActionStateEvaluator::EvaluateActionState(uint32_t index, MessageLocation& location,
                                               const ActionGroupHeaderSet* headers, ActionData& data,
                                               bool checkDownloads, bool continuation, TestConstraint* constraint,
                                               bool offerPending) {
    SingleActionEvaluation evaluation(m_manager, index, location, headers, data, checkDownloads, continuation,
                                      constraint, offerPending);
    bool ready = false;
    try {
        ready = evaluation.Run();
    } catch (...) {
        if (evaluation.StateSaved()) evaluation.RestoreState();
        m_manager.RemoveFromDownloadPendingList(location.Id());
        throw;
    }
    if (!ready && !evaluation.KeepsPending()) m_manager.RemoveFromDownloadPendingList(location.Id());
    return ready;
}

bool ActionStateEvaluator::MatchesPriority(const MessageLocation& location, bool highPriorityOnly) {
    return !highPriorityOnly || location.Has(MessageLocation::cUrgent);
}

uint64_t ActionStateEvaluator::DistributionDelaySeconds(uint32_t periodMinutes, uint32_t random) {
    // 60 × P × r / M as (a M + b) × r / M = a r + b r / M with 60 P = a M + b:
    // a r stays below 2^38 and b r below 2^62.
    const uint64_t span = uint64_t{60} * periodMinutes;
    const uint64_t r = random & cRandomMask;
    return span / cRandomMask * r + span % cRandomMask * r / cRandomMask;
}

void ActionStateEvaluator::MarkResultAnalysis(uint32_t index, uint64_t actionId) {
    AdviceList& list = AdviceList::TheAdviceList();
    if (index >= list.GetLength() || list[index].Has(Notation::cActionContent70)) return;
    const uint64_t resultId = actionId | 0x80000000u;
    const uint64_t last = uint64_t{index} + 4 < list.GetLength() ? uint64_t{index} + 4 : list.GetLength() - 1;
    for (uint64_t i = index; i <= last; ++i) {
        const MessageLocation& item = list[static_cast<uint32_t>(i)];
        if (item.Has(Notation::cLeaf) && item.Id() == resultId) {
            list.MarkForAnalysis(static_cast<unsigned long>(i));
            return;
        }
    }
}
