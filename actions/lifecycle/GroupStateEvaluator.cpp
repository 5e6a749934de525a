#include "actions/lifecycle/GroupStateEvaluator.h"

#include <memory>
#include <string>

#include "actions/items/ActionData.h"
#include "actions/items/ActionGroupHeaderSet.h"
#include "actions/items/ActionConstraints.h"
#include "actions/items/ActionStateCode.h"
#include "actions/items/ActionStateWriteBack.h"
#include "actions/items/ItemContentType.h"
#include "actions/items/MessageFormatError.h"
#include "actions/items/SubActions.h"
#include "actions/lifecycle/ActionEvaluationSteps.h"
#include "actions/lifecycle/ActionLock.h"
#include "actions/lifecycle/ActionRunState.h"
#include "actions/lifecycle/GroupActivationConstraint.h"
#include "actions/lifecycle/TestConstraint.h"
#include "actions/script/ActionSyntaxError.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/ContentEvaluationTimer.h"
#include "evaluation/guards/GuardReceiver.h"
#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/OriginKestleID.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/notations/NotationReference.h"
#include "evaluation/walk/NewEvaluationContext.h"
#include "foundation/bytes/Numeral.h"
#include "foundation/containers/ScopeExit.h"
#include "foundation/strings/PercentCoding.h"
#include "formats/url/URL.h"
#include "sites/Notation.h"
#include "sites/Site.h"

namespace {

using Code = ActionStateCode;

constexpr uint32_t Kind(Code code) { return static_cast<uint32_t>(code); }
// Sub-action positions are 16-bit, like the leader's counter.
constexpr uint32_t cMaxPosition = 0xFFFF;

// The single-part analysis, an item a group may hold among its actions.
MIMEType AnalysisType() {
    return MIMEType::Lookup(MIMEMajorType(MIMEMajorType::cApplication), ConstData("x-tavrel-itclient-analysis"));
}

// A group value the sub-action fills in only where the group left it empty.
template <uint32_t N>
void TakeIfEmpty(BufferOfCapacity<N>& field, const BufferOfCapacity<N>& value) {
    if (field.IsEmpty()) field = value;
}
void TakeIfZero(uint32_t& field, uint32_t value) {
    if (field == 0) field = value;
}

// A syntax error of the content rather than of a script line.
[[noreturn]] void ThrowNotAnAction() { throw ActionSyntaxError(0); }

// One sub-action's evaluation: the steps of a single action in the order a
// sub-action takes them.
class SubActionEvaluation : public ActionEvaluationSteps {
public:
    SubActionEvaluation(ActionRunState& state, bool runBegins, uint32_t index, uint32_t leaderIndex,
                        MessageLocation& location, ActionData& data, uint32_t periodMinutes,
                        const ActionGroupHeaderSet& headers, GroupActivationConstraint* activation)
        : ActionEvaluationSteps(state, index, location, data, nullptr), m_runBegins(runBegins),
          m_leaderIndex(leaderIndex), m_periodMinutes(periodMinutes), m_headers(headers),
          m_activation(activation) {}

    bool Evaluate() {
        return Conclude([this] { return Run(); });
    }
    bool Skipped() const { return m_skip; }
    bool SkippedByActivation() const { return m_skippedByActivation; }

private:
    bool Run();
    bool GroupActivationHolds(const ActionData& fields, std::string& clause);
    bool SkipByActivation(const ActionData& fields, const std::string& clause);
    void TakeValues(ActionData& fields, const std::string& partBytes);
    Site* SiteOf(ConstData siteContext) const;

    const bool m_runBegins;
    const uint32_t m_leaderIndex;
    const uint32_t m_periodMinutes;
    const ActionGroupHeaderSet& m_headers;
    GroupActivationConstraint* const m_activation;
    bool m_skip = false;
    bool m_skippedByActivation = false;
};

bool SubActionEvaluation::Run() {
    Range<uint32_t> script, description;
    Stringy subject;
    MIMEType topType;
    bool located = false;
    try {
        located = FreshRelevance("Evaluate SubAction State", script, description, subject, topType);
    } catch (const MessageFormatError&) {
        // A structure the action reader refuses holds no action.
        ThrowNotAnAction();
    }
    if (topType.Code() != MIMEType::cMultipartRelated) {
        if (topType != AnalysisType()) ThrowNotAnAction();
        m_skip = true;
        return false;
    }
    if (!m_location.Has(Notation::cRelevant)) {
        m_skip = true;
        return HoldWithoutCode();
    }

    SaveState();
    if (!located) ThrowNotAnAction();

    // The sub-action's header fields go into a record of their own: only
    // some of them replace the group's values in data, and the clause count
    // of the first "activate-when" must start from 0.
    ActionData fields;
    if (m_data.m_parameters) fields.m_parameters.Reset(new ActionParameterTable);
    const std::string partBytes = ReadBytes(script);
    {
        ContentEvaluationTimer timer("SubAction Constraints", m_location);
        const bool format70 = m_location.Has(Notation::cActionContent70);
        std::string clause = ReadHeaderFields(fields, ConstData(partBytes), false, format70);
        if (!format70 && fields.m_stateSet) return SkipByActivation(fields, clause);
        if (format70 && !GroupActivationHolds(fields, clause)) return SkipByActivation(fields, clause);
    }
    if (fields.m_parameters) fields.m_parameters->MarkPreDownloadEntries();
    TakeValues(fields, partBytes);
    m_requiresDownloads = m_data.m_requiresDownloads.Text() == ConstData("1");

    if (!ConstDataToUint64(m_data.m_kestleContext.Text(), m_data.m_originId)) ThrowNotAnAction();
    m_data.m_site = SiteOf(m_data.m_siteContext.Text());
    if (!m_data.m_site) return SetCode(Code::SiteNotSubscribed);
    if (!RestartMarks(m_runBegins)) return false;
    // An empty script is a sub-action with nothing to do, not a fault.
    if (!m_data.m_script.empty() && !RunnableScriptType()) return false;
    if (!UIFlags()) return false;
    return DistributionAndDownloads(m_periodMinutes);
}

// The group's activation clause for a 7.0-format sub-action, evaluated for
// the sub-action's site and origin item as the re-test will evaluate it.
bool SubActionEvaluation::GroupActivationHolds(const ActionData& fields, std::string& clause) {
    const Site* site = Site::FindSite(URL(fields.m_siteContext.Text()));
    NewEvaluationContext context(site ? site->GetSiteMap() : nullptr, m_index, false);
    const uint64_t savedOrigin = OriginKestleID::m_originKestleID;
    ScopeExit restoreOrigin([savedOrigin] { OriginKestleID::m_originKestleID = savedOrigin; });
    OriginKestleID::m_originKestleID = ConstDataToUint64(fields.m_kestleContext.Text());
    GuardReceiver guard(AdviceListReceiver::context);
    return TestActivationConstraint(guard, m_headers, &clause);
}

bool SubActionEvaluation::SkipByActivation(const ActionData& fields, const std::string& clause) {
    m_skip = true;
    m_skippedByActivation = true;
    if (m_activation)
        m_activation->AddSubAction(ConstDataToUint64(fields.m_kestleContext.Text()), m_index - m_leaderIndex,
                                   MakeString(fields.m_siteContext.Text()), clause);
    return false;
}

void SubActionEvaluation::TakeValues(ActionData& fields, const std::string& partBytes) {
    m_data.m_kestleContext = fields.m_kestleContext;
    m_data.m_siteContext = fields.m_siteContext;
    m_data.m_requiresDownloads = fields.m_requiresDownloads;
    m_data.m_contentType = fields.m_contentType;
    m_data.m_bodyStart = fields.m_bodyStart;
    m_data.m_itemEnd = fields.m_itemEnd;
    m_data.m_script = ScriptOf(fields, partBytes);
    // Copied into the table in place: TakeAction has published its address
    // to the parameter lookup.
    if (m_data.m_parameters && fields.m_parameters) *m_data.m_parameters = *fields.m_parameters;
    // The files its "action-download-prefetch" fields name are the
    // sub-action's own: the group has none to keep.
    m_data.m_downloads = fields.m_downloads;
    TakeIfEmpty(m_data.m_postActionShutdown, fields.m_postActionShutdown);
    TakeIfZero(m_data.m_shutdownAllowCancel, fields.m_shutdownAllowCancel);
    TakeIfZero(m_data.m_shutdownPostponeSeconds, fields.m_shutdownPostponeSeconds);
    TakeIfEmpty(m_data.m_postMessageTitle, fields.m_postMessageTitle);
    TakeIfEmpty(m_data.m_postMessageText, fields.m_postMessageText);
}

// The subscribed site of the "site-context", else the action site as
// subscribed; null when neither is.
Site* SubActionEvaluation::SiteOf(ConstData siteContext) const {
    if (Site* site = Site::FindSite(URL(siteContext))) return site;
    const Site* actionSite = m_state.GetActionSite();
    return actionSite ? Site::FindSite(actionSite->SiteLocator()) : nullptr;
}

// One group evaluation: the leader, its record and the outcome it gives
// out.
class MultiActionEvaluation : public ActionEvaluationSteps {
public:
    struct Outcome {
        uint16_t& subActionNumber;
        bool& runBegins;
        bool& endOfGroup;
        uint32_t& runIndex;
        uint64_t& runId;
    };

    MultiActionEvaluation(GroupStateEvaluator& evaluator, ActionRunState& state, uint32_t index,
                          MessageLocation& location, const ActionGroupHeaderSet& headers, ActionData& data,
                          bool continuation, TestConstraint* constraint, bool offerPending, const Outcome& outcome)
        : ActionEvaluationSteps(state, index, location, data, constraint), m_evaluator(evaluator),
          m_headers(headers), m_continuation(continuation), m_offerPending(offerPending), m_outcome(outcome) {}

    bool Evaluate();

private:
    bool Proceed();
    bool GroupConstraints();
    bool SubActions(uint16_t start);
    void SetCounter(uint32_t value);
    void GiveOut(uint32_t position, uint32_t index, const MessageLocation& subAction);
    std::string LeaderSiteURL() const;

    GroupStateEvaluator& m_evaluator;
    const ActionGroupHeaderSet& m_headers;
    const bool m_continuation;
    const bool m_offerPending;
    const Outcome m_outcome;
    uint16_t m_counter = 0;
};

bool MultiActionEvaluation::Evaluate() {
    if (m_constraint) m_constraint->Purge();
    if (!m_continuation) {
        ContentEvaluationTimer timer("Evaluate Multi Action State", m_location);
        ApplyFreshRelevance(m_index, m_location);
        if (ItemContentType(m_location).Code() != MIMEType::cMultipartDigest) return false;
    }
    SaveState();
    try {
        return Proceed();
    } catch (...) {
        RestoreState();
        throw;
    }
}

bool MultiActionEvaluation::Proceed() {
    // Where the sub-actions leave the user requirement to the group, the
    // group's run needs no user, as a single action's does.
    m_data.m_runWithoutUser = 1;
    uint16_t runMarker = 0;
    {
        NotationReference notation(m_location);
        runMarker = notation->ActionState().stopLine;
        m_counter = notation->ActionState().currentLine;
    }
    const bool runBegins = runMarker == 0;
    m_outcome.runBegins = runBegins;

    if (!m_offerPending && !m_continuation && runBegins) {
        if (!RestartMarks(true)) return false;
        if (!GroupConstraints()) return false;
    }
    if (m_continuation) {
        CopyPostActionHeaders(m_headers, m_data);
        return true;
    }
    // The global lock alone: a group does not look at "locking-exempt".
    if (IsActionLockActive()) {
        if (m_constraint) m_constraint->Fill(Kind(Code::ActionLocked), m_id, SiteContext());
        return SetCode(Code::ActionLocked);
    }
    if (m_offerPending) {
        CopyGroupHeaders(m_headers, m_data);
        return UIFlags();
    }

    CopyProgressHeaders(m_headers, m_data);
    if (runBegins) {
        CopyGroupHeaders(m_headers, m_data);
        m_data.m_description = PercentDecode(ConstData(m_headers.String(ActionGroupHeaderSet::cMessageText)));
    }
    // A counter of 0 in a run under way names no sub-action taken: the run
    // goes on from the first one rather than from position 0xFFFF.
    return SubActions(runBegins || m_counter == 0 ? 0 : static_cast<uint16_t>(m_counter - 1));
}

bool MultiActionEvaluation::GroupConstraints() {
    ContentEvaluationTimer timer("Evaluate Multi Action Constraints", m_location);
    const Site* site = m_location.GetSite();
    NewEvaluationContext context(site ? site->GetSiteMap() : nullptr, m_index, false);
    GuardReceiver guard(AdviceListReceiver::context);
    // The console form of the user test for a 7.0-format group, the
    // relevance form otherwise; the locked test always.
    const ConstraintOutcome outcome =
        TestGroupConstraints(guard, m_headers, m_location.Has(Notation::cActionContent70), true);
    return outcome.code == Code::NoState || HoldByConstraint(outcome, LeaderSiteURL(), true);
}

bool MultiActionEvaluation::SubActions(uint16_t start) {
    const bool runBegins = m_outcome.runBegins;
    const uint32_t periodMinutes = runBegins ? m_headers.Number(ActionGroupHeaderSet::cDistributionPeriod) : 0;
    auto activation = std::make_unique<GroupActivationConstraint>();
    bool skippedByActivation = false;
    AdviceList& list = AdviceList::TheAdviceList();
    uint32_t position = start;
    for (; position <= cMaxPosition; ++position) {
        const uint32_t index = FindSubActionAdviceListIndex(m_index, static_cast<uint16_t>(position));
        if (index >= list.GetLength()) break;
        MessageLocation& subAction = list.Record(index);
        bool skip = false;
        bool byActivation = false;
        const bool ready = m_evaluator.EvaluateSubActionState(runBegins, index, m_index, subAction, m_data, skip,
                                                              byActivation, periodMinutes, m_headers,
                                                              activation.get());
        if (ready) {
            SetCounter(position);
            GiveOut(position, index, subAction);
            return true;
        }
        if (!skip) {
            WriteBackActionState(subAction, index, m_data.m_stateSet != 0, m_data.m_stateCode);
            SetCounter(position + 1);
            GiveOut(position, index, subAction);
            return false;
        }
        if (byActivation) {
            WriteBackActionState(subAction, index, true, StoredCode(Code::ActivationFalse));
            skippedByActivation = true;
        }
    }

    if (runBegins && skippedByActivation) {
        SetCode(Code::ActivationFalse);
        // Beyond its limit of texts the re-test would cost as much as this
        // evaluation: the group is then evaluated again instead.
        if (m_constraint && !activation->Overflow()) {
            m_constraint->Fill(Kind(Code::ActivationFalse), m_id);
            m_constraint->SetGroupActivation(std::move(activation));
        }
        return false;
    }
    m_outcome.endOfGroup = true;
    if (!runBegins) SetCounter(position);
    return false;
}

void MultiActionEvaluation::SetCounter(uint32_t value) {
    const uint16_t counter = static_cast<uint16_t>(value > cMaxPosition ? cMaxPosition : value);
    if (counter == m_counter) return;
    NotationReference notation(m_location);
    notation.Set()->ActionState().currentLine = counter;
    m_counter = counter;
}

void MultiActionEvaluation::GiveOut(uint32_t position, uint32_t index, const MessageLocation& subAction) {
    m_outcome.subActionNumber = static_cast<uint16_t>(position);
    m_outcome.runIndex = index;
    m_outcome.runId = subAction.Id();
}

std::string MultiActionEvaluation::LeaderSiteURL() const {
    const Site* site = m_location.GetSite();
    return site ? std::string(site->UrlText().CString()) : std::string();
}

}  // namespace

bool GroupStateEvaluator::EvaluateMultiActionState(uint32_t index, MessageLocation& location,
                                                   const ActionGroupHeaderSet& headers, ActionData& data,
                                                   bool continuation, uint16_t& subActionNumber, bool& runBegins,
                                                   bool& endOfGroup, uint32_t& runIndex, uint64_t& runId,
                                                   TestConstraint* constraint, bool offerPending) {
    runBegins = false;
    endOfGroup = false;
    MultiActionEvaluation evaluation(*this, m_state, index, location, headers, data, continuation, constraint,
                                     offerPending, {subActionNumber, runBegins, endOfGroup, runIndex, runId});
    return evaluation.Evaluate();
}

bool GroupStateEvaluator::EvaluateSubActionState(bool runBegins, uint32_t index, uint32_t leaderIndex,
                                                 MessageLocation& location, ActionData& data, bool& skip,
                                                 bool& skippedByActivation, uint32_t periodMinutes,
                                                 const ActionGroupHeaderSet& headers,
                                                 GroupActivationConstraint* activation) {
    skip = false;
    skippedByActivation = false;
    SubActionEvaluation evaluation(m_state, runBegins, index, leaderIndex, location, data, periodMinutes, headers,
                                   activation);
    const bool ready = evaluation.Evaluate();
    skip = evaluation.Skipped();
    skippedByActivation = evaluation.SkippedByActivation();
    return ready;
}
