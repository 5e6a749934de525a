#include "actions/items/ActionFieldReceiver.h"

#include "actions/items/CurrentSite.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/content/OriginKestleID.h"
#include "foundation/bytes/Numeral.h"
#include "foundation/containers/ScopeExit.h"
#include "foundation/containers/TokenTable.h"

namespace {

// The fields in the order of the field table: the clause field, then the
// five read in every mode, then those that group mode leaves to the group
// headers.
enum ActionField : uint32_t {
    cOtherField = 0,
    cActivateWhen,
    cRequiresDownloads,
    cSiteContext,
    cKestleContext,
    cContentType,
    cActionParameter,
    cUi1,
    cDistributionPeriod,
    cDownloadPrefetch,
    cAllowPostponeSeconds,
    cAutorunSeconds,
    cProgressTitle,
    cProgressText,
    cPostActionShutdown,
    cShutdownAllowCancel,
    cShutdownPostponeSeconds,
    cPostMessageTitle,
    cPostMessageText,
    cDeadlineToRun,
    cEndUserGroup,
    cUiName,
    cRequestSave,
    cShortDescription,
    cTrivialAction,
    cConfirmationMessage,
    cRemoteConsoles,
    cLockingExempt,
};

// The last field that group mode reads.
constexpr ActionField cLastGroupModeField = cActionParameter;

// Sorted for the table's binary search.
constexpr TokenTableAssociation<ActionField> cActionFieldRows[] = {
    {"action-distribution-period", cDistributionPeriod},
    {"action-download-prefetch", cDownloadPrefetch},
    {"action-parameter", cActionParameter},
    {"action-requires-downloads", cRequiresDownloads},
    {"action-ui-1", cUi1},
    {"action-ui-allow-postpone-seconds", cAllowPostponeSeconds},
    {"action-ui-autorun-seconds", cAutorunSeconds},
    {"action-ui-confirmation-message", cConfirmationMessage},
    {"action-ui-deadline-to-run", cDeadlineToRun},
    {"action-ui-end-user-group", cEndUserGroup},
    {"action-ui-name", cUiName},
    {"action-ui-progress-text", cProgressText},
    {"action-ui-progress-title", cProgressTitle},
    {"action-ui-remote-consoles", cRemoteConsoles},
    {"action-ui-request-save", cRequestSave},
    {"action-ui-short-description", cShortDescription},
    {"activate-when", cActivateWhen},
    {"content-type", cContentType},
    {"kestle-context", cKestleContext},
    {"locking-exempt", cLockingExempt},
    {"post-action-shutdown", cPostActionShutdown},
    {"post-action-ui-message-text", cPostMessageText},
    {"post-action-ui-message-title", cPostMessageTitle},
    {"post-action-ui-shutdown-allow-cancel", cShutdownAllowCancel},
    {"post-action-ui-shutdown-postpone-seconds", cShutdownPostponeSeconds},
    {"site-context", cSiteContext},
    {"trivial-action", cTrivialAction},
    {nullptr, cOtherField},
};

constexpr TokenTable<ActionField> cActionFields(cActionFieldRows);
static_assert(TokenTable<ActionField>::Count(cActionFieldRows) == cLockingExempt, "one row per field");

}  // namespace

ActionFieldReceiver::ActionFieldReceiver(ActionData& data, bool testAllClauses, bool groupMode)
    : m_data(data),
      m_guard(AdviceListReceiver::context),
      m_testAllClauses(testAllClauses),
      m_groupMode(groupMode) {
    m_contentTypeReceiver.Reset(MIMEType(MIMEType::cTextPlain));
    m_contentTypeLexer(m_contentTypeReceiver);
}

void ActionFieldReceiver::Start(uint32_t) { m_guard.Reset(); }

bool ActionFieldReceiver::TakesClause() const {
    if (m_groupMode || m_data.m_stateSet) return false;
    return m_testAllClauses || m_data.m_stateCode == 0;
}

DataReceiver& ActionFieldReceiver::StartField(uint32_t, ConstData name) {
    m_inClause = false;
    m_parameterPending = false;
    m_prefetchPending = false;
    const ActionField field = cActionFields[name];
    if (field == cActivateWhen) return TakesClause() ? StartClause() : DataReceiver::ignore;
    if (m_groupMode && field > cLastGroupModeField) return DataReceiver::ignore;
    ActionData& d = m_data;
    switch (field) {
        case cRequiresDownloads: return m_filler(d.m_requiresDownloads.GetBuffer());
        case cSiteContext: return m_filler(d.m_siteContext.GetBuffer());
        case cKestleContext: return m_filler(d.m_kestleContext.GetBuffer());
        case cContentType: return m_contentTypeLexer;
        case cActionParameter:
            m_parameterPending = true;
            return m_filler(m_parameterBuffer.GetBuffer());
        case cUi1: return m_filler(d.m_ui1.GetBuffer());
        case cDistributionPeriod: return m_filler(d.m_distributionPeriod.GetBuffer());
        case cDownloadPrefetch:
            m_prefetchPending = true;
            return m_filler(m_prefetchBuffer.GetBuffer());
        case cAllowPostponeSeconds: return m_number(d.m_allowPostponeSeconds);
        case cAutorunSeconds: return m_number(d.m_autorunSeconds);
        case cProgressTitle: return m_filler(d.m_progressTitle.GetBuffer());
        case cProgressText: return m_filler(d.m_progressText.GetBuffer());
        case cPostActionShutdown: return m_filler(d.m_postActionShutdown.GetBuffer());
        case cShutdownAllowCancel: return m_number(d.m_shutdownAllowCancel);
        case cShutdownPostponeSeconds: return m_number(d.m_shutdownPostponeSeconds);
        case cPostMessageTitle: return m_filler(d.m_postMessageTitle.GetBuffer());
        case cPostMessageText: return m_filler(d.m_postMessageText.GetBuffer());
        case cDeadlineToRun: return m_filler(d.m_deadlineToRun.GetBuffer());
        case cEndUserGroup: return m_string(d.m_endUserGroup);
        case cUiName: return m_string(d.m_uiName);
        case cRequestSave: return m_number(d.m_requestSave);
        case cShortDescription: return m_string(d.m_shortDescription);
        case cTrivialAction: return m_number(m_trivialValue);
        case cConfirmationMessage: return m_string(d.m_confirmationMessage);
        case cRemoteConsoles: return m_number(d.m_remoteConsoles);
        case cLockingExempt: return m_string(d.m_lockingExempt);
        case cActivateWhen:
        case cOtherField: break;
    }
    return DataReceiver::ignore;
}

DataReceiver& ActionFieldReceiver::StartClause() {
    if (m_data.m_stateCode < ActionData::cMaxClauseCount) ++m_data.m_stateCode;
    m_inClause = true;
    m_clauseText.clear();
    return m_tee(m_guard, m_string(m_clauseText));
}

void ActionFieldReceiver::EndField(uint32_t) {
    if (m_inClause) {
        m_inClause = false;
        EvaluateClause();
    }
    if (m_parameterPending) {
        m_parameterPending = false;
        AddParameter();
    }
    if (m_prefetchPending) {
        m_prefetchPending = false;
        AddPrefetch();
    }
}

void ActionFieldReceiver::EvaluateClause() {
    // The clause sees the origin item and the site named before it in the
    // header; whoever evaluates around this reading gets its own back.
    const uint64_t savedOrigin = OriginKestleID::m_originKestleID;
    ScopeExit restoreOrigin([savedOrigin] { OriginKestleID::m_originKestleID = savedOrigin; });
    OriginKestleID::m_originKestleID = ConstDataToUint64(m_data.m_kestleContext.Text());
    CurrentSite site(m_data.m_siteContext.Text());

    m_guard.Test();
    m_data.m_stateSet = !m_guard.Relevant();
    m_guard.Reset();
    if (m_data.m_stateSet) m_keepReading = false;
}

void ActionFieldReceiver::AddParameter() {
    // A malformed or repeated parameter is dropped: the table's answer
    // changes nothing for the action.
    if (!m_data.m_parameters.IsNull()) (void)m_data.m_parameters->Add(m_parameterBuffer.Text(), true);
    m_parameterBuffer.Clear();
}

void ActionFieldReceiver::AddPrefetch() {
    m_data.m_downloads.Add(m_prefetchBuffer.Text());
    m_prefetchBuffer.Clear();
}

LineReceiver& ActionFieldReceiver::StartBody(uint32_t position) {
    m_data.m_bodyStart = position;
    m_data.m_itemEnd = position;
    m_keepReading = false;
    return LineReceiver::ignore;
}

void ActionFieldReceiver::ReceiveEnd(uint32_t position) {
    m_data.m_itemEnd = position;
    if (!m_groupMode) m_data.m_trivial = m_trivialValue == 1;
    m_data.m_contentType = m_contentTypeReceiver.Type();
}
