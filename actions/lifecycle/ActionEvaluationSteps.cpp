#include "actions/lifecycle/ActionEvaluationSteps.h"

#include "actions/downloads/ClientDownloadManager.h"
#include "actions/downloads/DownloadRelayHooks.h"
#include "actions/downloads/JobThread.h"
#include "actions/items/ActionConstraints.h"
#include "actions/items/ActionData.h"
#include "actions/items/ActionFieldReceiver.h"
#include "actions/items/ActionGroupHeaderSet.h"
#include "actions/items/ActionStateFlags.h"
#include "actions/items/LocateActionParts.h"
#include "actions/items/ParseActionUIFlags.h"
#include "actions/lifecycle/ActionLogLine.h"
#include "actions/lifecycle/ActionRunState.h"
#include "actions/lifecycle/ActiveAction.h"
#include "actions/lifecycle/DownloadFailures.h"
#include "actions/lifecycle/TestConstraint.h"
#include "actions/script/BuildActionMirrorDownloadList.h"
#include "evaluation/ContentEvaluationTimer.h"
#include "evaluation/EvaluationHooks.h"
#include "evaluation/guards/GuardReceiver.h"
#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationReference.h"
#include "evaluation/ondemand/RelevantMessage.h"
#include "foundation/streams/LineMaker.h"
#include "foundation/streams/StringReceiver.h"
#include "formats/mime/MessageMaker.h"
#include "formats/mime/ReadMessageFile.h"
#include "runtime/logs/EMsg.h"
#include "runtime/options/OptionsManager.h"
#include "sites/Notation.h"
#include "sites/Site.h"
#include "sites/SiteServiceHooks.h"

namespace {

using Code = ActionStateCode;

constexpr uint32_t Kind(Code code) { return static_cast<uint32_t>(code); }

bool IsRunnableScriptType(const MIMEType& type) {
    return type == ActiveAction::ActionScriptType() || type == ActiveAction::OctetStreamType() ||
           type == ActiveAction::ShType();
}

// A fixed-capacity field receives the first bytes of the value.
template <uint32_t N>
void SetField(BufferOfCapacity<N>& field, ConstData value) {
    field.Clear();
    field.GetBuffer() << (value.Length() > N ? value.Sub(0, N) : value);
}

}  // namespace

void ActionEvaluationSteps::CopyGroupHeaders(const ActionGroupHeaderSet& headers, ActionData& data) {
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
    CopyPostActionHeaders(headers, data);
    CopyProgressHeaders(headers, data);
    data.m_offerCategory = headers.String(ActionGroupHeaderSet::cOfferCategory);
    data.m_offerHtml = headers.String(ActionGroupHeaderSet::cOfferHtml);
    const ConstData requirement = headers.Text(ActionGroupHeaderSet::cActiveUserRequirement);
    if (!requirement.IsEmpty()) {
        data.m_runWithoutUser = requirement == ConstData("None");
        data.m_requireUser = requirement == ConstData("RequireUser");
    }
    data.m_lockingExempt = headers.String(ActionGroupHeaderSet::cLockingExempt);
}

void ActionEvaluationSteps::CopyPostActionHeaders(const ActionGroupHeaderSet& headers, ActionData& data) {
    SetField(data.m_postActionShutdown, headers.Text(ActionGroupHeaderSet::cPostActionShutdown));
    data.m_shutdownAllowCancel = headers.Number(ActionGroupHeaderSet::cShutdownAllowCancel);
    data.m_shutdownPostponeSeconds = headers.Number(ActionGroupHeaderSet::cShutdownPostponeSeconds);
    SetField(data.m_postMessageTitle, headers.String(ActionGroupHeaderSet::cPostActionMessageTitle));
    SetField(data.m_postMessageText, headers.String(ActionGroupHeaderSet::cPostActionMessageText));
    data.m_remoteConsoles = headers.Number(ActionGroupHeaderSet::cRemoteConsoles);
    data.m_trivial = headers.Number(ActionGroupHeaderSet::cTrivialAction) == 1;
}

void ActionEvaluationSteps::CopyProgressHeaders(const ActionGroupHeaderSet& headers, ActionData& data) {
    SetField(data.m_progressTitle, headers.String(ActionGroupHeaderSet::cProgressTitle));
    SetField(data.m_progressText, headers.String(ActionGroupHeaderSet::cProgressText));
}

ActionEvaluationSteps::ActionEvaluationSteps(ActionRunState& state, uint32_t index, MessageLocation& location,
                                             ActionData& data, TestConstraint* constraint)
    : m_state(state), m_index(index), m_location(location), m_data(data), m_constraint(constraint),
      m_id(location.Id()) {}

ActionEvaluationSteps::ConstraintOutcome ActionEvaluationSteps::TestGroupConstraints(
    GuardReceiver& guard, const ActionGroupHeaderSet& headers, bool consoleUserTest, bool testLocked) {
    ConstraintOutcome outcome;
    auto failed = [&outcome](Code code) {
        outcome.code = code;
        return outcome;
    };
    std::string* clause = &outcome.clause;
    if (!TestActivationConstraint(guard, headers, clause)) return failed(Code::ActivationFalse);
    if (!TestTimeRangeConstraint(guard, headers, clause)) return failed(Code::TimeRangeOutside);
    if (!TestStartTimeConstraint(guard, headers, clause)) return failed(Code::StartTimeAhead);
    if (consoleUserTest) {
        uint32_t remoteConsoles = 0;
        bool uiRequested = false;
        if (!TestUserConstraint(headers, remoteConsoles, uiRequested, clause)) {
            outcome.consoleUser = true;
            outcome.remoteAllowed = remoteConsoles != 0;
            outcome.displayOnly = uiRequested;
            return failed(Code::UserRequirementUnmet);
        }
    } else if (!TestActiveUserConstraint(guard, headers, clause)) {
        return failed(Code::UserRequirementUnmet);
    }
    if (!TestRetryCountConstraint(guard, headers, clause)) return failed(Code::RetryLimitReached);
    if (!TestRetryDelayConstraint(guard, headers, clause)) return failed(Code::RetryDelayPending);
    if (!TestTryCountConstraint(guard, headers, clause)) return failed(Code::TryLimitReached);
    if (!TestActionDependencyConstraint(guard, headers, clause)) return failed(Code::DependencyUnmet);
    if (testLocked && !TestLockedConstraint(guard, headers, clause)) return failed(Code::LockedByRelevance);
    if (!TestMinimumRequiredVersionConstraint(guard, headers, clause)) return failed(Code::ClientTooOld);
    outcome.clause.clear();
    return outcome;
}

void ActionEvaluationSteps::RestoreState() {
    if (!m_stateSaved) return;
    m_data.m_stateCode = m_savedCode;
    m_data.m_stateSet = m_savedSet;
}

void ActionEvaluationSteps::Abandon() {
    RestoreState();
    m_state.RemoveFromDownloadPendingList(m_id);
}

bool ActionEvaluationSteps::Finish(bool ready) {
    if (!ready && !m_keepPending) m_state.RemoveFromDownloadPendingList(m_id);
    return ready;
}

bool ActionEvaluationSteps::FreshRelevance(const char* timerName, Range<uint32_t>& script,
                                           Range<uint32_t>& description, Stringy& subject, MIMEType& topType) {
    ContentEvaluationTimer timer(timerName, m_location);
    ApplyFreshRelevance(m_index, m_location);
    return LocateActionParts(m_location, script, description, subject, topType);
}

void ActionEvaluationSteps::ApplyFreshRelevance(uint32_t index, MessageLocation& location) {
    RelevantMessage relevance(index, location);
    AdviceList::TheAdviceList().UpdateRelevance(location, index, relevance.Result(), relevance.Targeted(),
                                                relevance.Failed(), relevance.Expired(), relevance.Applicable(),
                                                relevance.BecameApplicable(), false);
}

void ActionEvaluationSteps::SaveState() {
    m_savedCode = m_data.m_stateCode;
    m_savedSet = m_data.m_stateSet;
    m_stateSaved = true;
    m_data.m_stateCode = 0;
    m_data.m_stateSet = 0;
}

bool ActionEvaluationSteps::SetCode(Code code) {
    m_data.m_stateCode = StoredCode(code);
    m_data.m_stateSet = 1;
    return false;
}

bool ActionEvaluationSteps::Hold(Code code) {
    m_keepPending = true;
    return SetCode(code);
}

std::string ActionEvaluationSteps::ReadBytes(const Range<uint32_t>& range) const {
    std::string bytes;
    StringReceiver receiver(bytes);
    ReadFile(m_location.File().Location(), receiver, range.begin, range.end);
    return bytes;
}

std::string ActionEvaluationSteps::ReadHeaderFields(ActionData& data, ConstData part, bool testAllClauses,
                                                    bool grouped) {
    ActionFieldReceiver receiver(data, testAllClauses, grouped);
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

std::string ActionEvaluationSteps::ScriptOf(const ActionData& data, const std::string& partBytes) {
    return data.m_bodyStart < partBytes.size() ? partBytes.substr(data.m_bodyStart) : std::string();
}

std::string ActionEvaluationSteps::SiteContext() const { return MakeString(m_data.m_siteContext.Text()); }

bool ActionEvaluationSteps::RestartMarks(bool possibleRestartToo) {
    uint16_t flags = 0;
    {
        NotationReference notation(m_location);
        flags = notation->ActionState().flagWord;
    }
    Code code = Code::NoState;
    if (flags & ActionStateFlags::cRequiresRestart)
        code = Code::AwaitingRestart;
    else if (possibleRestartToo && (flags & ActionStateFlags::cMayRequireRestart))
        code = Code::AwaitingPossibleRestart;
    else
        return true;
    if (m_constraint) m_constraint->Fill(Kind(code), m_id);
    return SetCode(code);
}

bool ActionEvaluationSteps::RunnableScriptType() {
    return IsRunnableScriptType(m_data.m_contentType) || Hold(Code::UnsupportedScriptType);
}

bool ActionEvaluationSteps::UIFlags() {
    if (m_data.m_ui1.IsEmpty() || ParseActionUIFlags(m_data.m_ui1.Text(), m_data)) return true;
    return HoldWithoutCode();
}

bool ActionEvaluationSteps::HoldByConstraint(const ConstraintOutcome& outcome, const std::string& siteURL,
                                             bool suppressed) {
    if (m_constraint) {
        const uint32_t kind = Kind(outcome.code);
        if (outcome.consoleUser) {
            m_constraint->Fill(kind, m_id, outcome.clause);
            m_constraint->SetUserRequirement(outcome.remoteAllowed, outcome.displayOnly);
        } else if (suppressed) {
            m_constraint->FillWithSuppressedClause(kind, m_id, siteURL, outcome.clause);
        } else {
            m_constraint->FillWithClause(kind, m_id, siteURL, outcome.clause);
        }
    }
    return Hold(outcome.code);
}

bool ActionEvaluationSteps::DistributionAndDownloads(uint32_t periodMinutes) {
    if (periodMinutes != 0) {
        if (!Distribution(periodMinutes)) return false;
    } else if (!DownloadsAvailableNow()) {
        return false;
    }
    return !m_requiresDownloads || Downloads();
}

void ActionEvaluationSteps::WriteDistributionStart(Instant start) {
    NotationReference notation(m_location);
    notation.Set()->ActionState().distributionStart = start;
}

bool ActionEvaluationSteps::Distribution(uint32_t periodMinutes) {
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
    if (relayMirror && start == Instant() && !m_state.DownloadsAvailable(m_id, m_data.m_downloadConfiguration))
        return awaiting();

    const Instant now = EvaluationHooks::The().ApparentServerDate();
    if (start == Instant()) {
        const uint32_t random = SiteServiceHooks::The().RandomNumber(*m_data.m_site);
        const uint64_t delay = DistributionDelaySeconds(periodMinutes, random);
        start = now + TimeInterval::Seconds(static_cast<int64_t>(delay));
        WriteDistributionStart(start);
        if (relayMirror)
            WriteActionLogLine(m_id, "Action temporal distribution - delay for " + std::to_string(delay) + " seconds.");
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

bool ActionEvaluationSteps::DownloadsAvailableNow() {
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
    if (!m_state.DownloadsAvailable(m_id, m_data.m_downloadConfiguration)) {
        if (m_constraint) m_constraint->Fill(Kind(Code::AwaitingDownloads), m_id, SiteContext());
        // The manager listed the action again to time the next question to
        // the relay; taking it off would make every pass ask at once.
        return Hold(Code::AwaitingDownloads);
    }
    WriteActionLogLine(m_id, "Non-Distributed - DownloadsAvailable");
    return true;
}

void ActionEvaluationSteps::FillDownloadListIfEmpty() {
    // Only an action script has download lines; a shell script read as one
    // (its braces taken for relevance) would fail the action.
    if (m_data.m_downloads.GetCount() == 0 && m_data.m_contentType == ActiveAction::ActionScriptType())
        BuildActionMirrorDownloadList(m_data.m_downloads, ConstData(m_data.m_script), m_data.m_parameters.Get());
}

bool ActionEvaluationSteps::Downloads() {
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
        downloads.DownloadStatus(m_id, group, retryInterval, m_state.GetNonTimerTrigger());
    switch (status) {
    case DownloadManager::Busy:
        EMsg::ActionDebugMessage(m_id, "Busy -  add to pending list for 1 second");
        m_state.AddToDownloadPendingList(m_id, TimeInterval::Seconds(1));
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
        m_state.AddToDownloadPendingList(m_id, TimeInterval::Seconds(3600));
        break;
    case DownloadManager::JobStartable: {
        FillDownloadListIfEmpty();
        if (m_data.m_downloads.GetCount() == 0) {
            WriteActionLogLine(m_id, "Empty download list, starting anyway");
            return true;
        }
        m_data.m_downloadConfiguration.SetProxy(options.GetProxyUser(), options.GetProxyPass(),
                                                options.GetProxyServer(), options.GetProxyPort());
        const bool trigger = m_state.GetNonTimerTrigger();
        const DownloadManager::Status submitted =
            downloads.ProcessJobRequest(m_id, group, m_data.m_downloads, m_data.m_downloadConfiguration, !trigger);
        m_state.ClearNonTimerTrigger();
        if (submitted == DownloadManager::JobInProgress) {
            WriteActionLogLine(m_id, "Submitting download request");
            for (uint32_t i = 0; i < m_data.m_downloads.GetCount(); ++i)
                WriteActionLogLine(m_id, "Download url: '" +
                                             std::string(m_data.m_downloads.GetDownloadFileInfo(i).m_url.CString()) +
                                             "'");
        } else if (submitted == DownloadManager::JobReady) {
            WriteActionLogLine(m_id, "JobReady - ok to start");
            return true;
        } else {
            WriteActionLogLine(m_id, "Busy after ProcessJobRequest -  add to pending list 1 second");
            m_state.AddToDownloadPendingList(m_id, TimeInterval::Seconds(1));
        }
        break;
    }
    case DownloadManager::JobWaitingForRetry:
        EMsg::ActionDebugMessage(m_id, "JobWaitingForRetry - add to pending list eta + 10");
        m_state.AddToDownloadPendingList(m_id, TimeInterval::Seconds(int64_t{retryInterval} * 60 + 10));
        break;
    }
    if (m_constraint &&
        (status == DownloadManager::Busy || status == DownloadManager::JobInProgress ||
         status == DownloadManager::JobWaitingForRetry))
        m_constraint->FillWithStatus(Kind(Code::AwaitingDownloads), m_id, SiteContext(), status);
    return Hold(Code::AwaitingDownloads);
}

uint64_t ActionEvaluationSteps::DistributionDelaySeconds(uint32_t periodMinutes, uint32_t random) {
    // The random number's low 31 bits, over their largest value.
    constexpr uint32_t cRandomMask = 0x7FFFFFFFu;
    // 60 × P × r / M as (a M + b) × r / M = a r + b r / M with 60 P = a M + b:
    // a r stays below 2^38 and b r below 2^62.
    const uint64_t span = uint64_t{60} * periodMinutes;
    const uint64_t r = random & cRandomMask;
    return span / cRandomMask * r + span % cRandomMask * r / cRandomMask;
}
