/*
 * Runs the checks for one action as a fixed sequence in SingleActionEvaluation::Run, in which the
 * first failing check ends the evaluation. A fresh object is made for each call and writes its
 * findings into the caller's ActionData and, when given, the TestConstraint. Two flags shorten the
 * sequence: a continuation skips relevance, constraints and the lock, and a pending offer stops
 * after the user interface flags. Items with group headers in the 7.0 format take their
 * constraints and distribution period from those headers, others from their own header fields.
 */
#include "actions/lifecycle/ActionStateEvaluator.h"

#include <limits>
#include <string>

#include "actions/items/ActionData.h"
#include "actions/items/ActionGroupHeaderSet.h"
#include "actions/items/ActionStateCode.h"
#include "actions/items/LocateActionParts.h"
#include "actions/lifecycle/ActionEvaluationSteps.h"
#include "actions/lifecycle/ActionLock.h"
#include "actions/lifecycle/TestConstraint.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/ContentEvaluationTimer.h"
#include "evaluation/guards/GuardReceiver.h"
#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/OriginKestleID.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/walk/NewEvaluationContext.h"
#include "foundation/bytes/Numeral.h"
#include "foundation/containers/ScopeExit.h"
#include "formats/url/URL.h"
#include "sites/Notation.h"
#include "sites/Site.h"

namespace {

using Code = ActionStateCode;

constexpr uint32_t Kind(Code code) { return static_cast<uint32_t>(code); }

// A decimal period in minutes; 0 when empty, not a number or beyond 32 bits.
uint32_t PeriodMinutes(ConstData text) {
    uint64_t value = 0;
    // Both failures give 0: "60" yields 60, while "4294967296" is a number but one too large for
    // 32 bits and yields 0.
    if (!ConstDataToUint64(text, value) || value > std::numeric_limits<uint32_t>::max()) return 0;
    return static_cast<uint32_t>(value);
}

// One evaluation: the item, its record and what the steps learn on the way.
class SingleActionEvaluation : public ActionEvaluationSteps {
public:
    // m_grouped needs both the parsed headers and the 7.0 format; headers alone leave the item to
    // be judged by its own fields.
    SingleActionEvaluation(ActionRunState& state, uint32_t index, MessageLocation& location,
                           const ActionGroupHeaderSet* headers, ActionData& data, bool checkDownloads,
                           bool continuation, TestConstraint* constraint, bool offerPending)
        : ActionEvaluationSteps(state, index, location, data, constraint), m_headers(headers),
          m_checkDownloads(checkDownloads), m_continuation(continuation), m_offerPending(offerPending),
          m_grouped(headers != nullptr && location.Has(Notation::cActionContent70)) {}

    // Run only answers yes or no; Conclude, shared with the group evaluation, wraps it.
    bool Evaluate() {
        return Conclude([this] { return Run(); });
    }

private:
    bool Run();
    bool GroupConstraints();
    bool ActionLocked();

    const ActionGroupHeaderSet* m_headers;
    const bool m_checkDownloads;
    const bool m_continuation;
    const bool m_offerPending;
    const bool m_grouped;
};

bool SingleActionEvaluation::Run() {
    // Reasons left by an earlier evaluation go first, so that what the constraint holds afterwards
    // comes from this one.
    if (m_constraint) m_constraint->Purge();
    Range<uint32_t> script, description;
    Stringy subject;
    MIMEType topType;
    bool located = false;
    if (!m_continuation) {
        located = FreshRelevance("Evaluate Action State", script, description, subject, topType);
        if (topType.Code() != MIMEType::cMultipartRelated) return false;
        if (!m_location.Has(Notation::cRelevant)) return HoldWithoutCode();
        if (!RestartMarks(true)) return false;
    } else {
        located = LocateActionParts(m_location, script, description, subject, topType);
    }

    // Has to come before the header fields are read, which may change the state in m_data; an
    // exception later on puts the saved state back.
    SaveState();
    m_data.m_runWithoutUser = 1;

    if (!located) return false;
    m_data.m_subject = subject;

    // The action part's body: its header fields, then the script.
    const std::string partBytes = ReadBytes(script);
    std::string clause;
    {
        ContentEvaluationTimer timer("Action Constraints", m_location);
        clause = ReadHeaderFields(m_data, ConstData(partBytes), !m_grouped, m_grouped);
    }
    // The site can be looked up only now, because its URL comes from the header fields just read.
    // It is null when no such site is found.
    m_data.m_site = Site::FindSite(URL(m_data.m_siteContext.Text()));
    uint32_t periodMinutes = 0;
    if (!m_grouped) {
        // A state code set by now holds the action back. A continuation and an offer not yet
        // accepted go on in spite of it.
        if (m_data.m_stateSet && !m_continuation && !m_offerPending) {
            if (m_constraint)
                m_constraint->FillWithSuppressedClause(m_data.m_stateCode, m_id, SiteContext(), clause,
                                                       m_data.m_kestleContext.Text());
            return false;
        }
        periodMinutes = PeriodMinutes(m_data.m_distributionPeriod.Text());
    } else {
        periodMinutes = m_headers->Number(ActionGroupHeaderSet::cDistributionPeriod);
        // Tested before CopyGroupHeaders, so an item held back by its group's constraints returns
        // without the group's values in m_data.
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
        // A body that starts at or past the end is empty: in a part of 120 bytes, a start of 120
        // leaves nothing to run.
        if (m_data.m_bodyStart >= partBytes.size()) return SetCode(Code::EmptyScript);
    }

    // A resumed 7.0 item needs only its header values, so neither the description nor the script
    // is read.
    if (m_grouped && m_continuation) return true;
    // An offer is judged by its interface flags alone here; the script type, the lock and the
    // downloads are checked once it has been accepted.
    if (m_offerPending) return UIFlags();

    if (!m_location.Has(Notation::cActionContent70) && description.begin != description.end &&
        !m_data.m_ui1.IsEmpty())
        m_data.m_description = ReadBytes(description);
    m_data.m_script = ScriptOf(m_data, partBytes);

    if (!RunnableScriptType()) return false;
    if (m_continuation) return true;
    // ActionLocked dereferences m_site, so this has to stay behind the continuation return and the
    // null test above.
    if (ActionLocked()) return Hold(Code::ActionLocked);
    if (!UIFlags()) return false;
    if (!m_checkDownloads) return true;
    return DistributionAndDownloads(periodMinutes);
}

bool SingleActionEvaluation::GroupConstraints() {
    ContentEvaluationTimer timer("Evaluate Single Action Constraints", m_location);
    NewEvaluationContext context(m_data.m_site ? m_data.m_site->GetSiteMap() : nullptr, m_index, false);
    // The origin id is global to the engine; the scope exit restores it on every way out,
    // exceptions included, so that later evaluations do not run under this action's id.
    const uint64_t savedOrigin = OriginKestleID::m_originKestleID;
    ScopeExit restoreOrigin([savedOrigin] { OriginKestleID::m_originKestleID = savedOrigin; });
    OriginKestleID::m_originKestleID = ConstDataToUint64(m_data.m_kestleContext.Text());
    GuardReceiver guard(AdviceListReceiver::context);

    // A single action meets the locked test only when it names an exemption
    // other than "1".
    const std::string& exempt = m_headers->String(ActionGroupHeaderSet::cLockingExempt);
    const ConstraintOutcome outcome =
        TestGroupConstraints(guard, *m_headers, true, !exempt.empty() && exempt != "1");
    return outcome.code == Code::NoState || HoldByConstraint(outcome, SiteContext(), false);
}

bool SingleActionEvaluation::ActionLocked() {
    const std::string& exempt = m_data.m_lockingExempt;
    // "0" is held by the general lock or the site's lock, "1" by neither, and any other value, the
    // empty one included, by the site's lock alone.
    const bool locked = (exempt == "0" && IsActionLockActive()) || (exempt != "1" && IsActionLockActive(*m_data.m_site));
    if (locked && m_constraint) m_constraint->Fill(Kind(Code::ActionLocked), m_id, SiteContext());
    return locked;
}

}  // namespace

bool ActionStateEvaluator::EvaluateActionState(uint32_t index, MessageLocation& location,
                                               const ActionGroupHeaderSet* headers, ActionData& data,
                                               bool checkDownloads, bool continuation, TestConstraint* constraint,
                                               bool offerPending) {
    SingleActionEvaluation evaluation(m_state, index, location, headers, data, checkDownloads, continuation,
                                      constraint, offerPending);
    return evaluation.Evaluate();
}

bool ActionStateEvaluator::MatchesPriority(const MessageLocation& location, bool highPriorityOnly) {
    return !highPriorityOnly || location.Has(MessageLocation::cUrgent);
}

uint64_t ActionStateEvaluator::DistributionDelaySeconds(uint32_t periodMinutes, uint32_t random) {
    return ActionEvaluationSteps::DistributionDelaySeconds(periodMinutes, random);
}

void ActionStateEvaluator::MarkResultAnalysis(uint32_t index, uint64_t actionId) {
    AdviceList& list = AdviceList::TheAdviceList();
    if (index >= list.GetLength() || list[index].Has(Notation::cActionContent70)) return;
    // Only bit 31 is set and the high word stays: action 0x0000000500000007 has the result id
    // 0x0000000580000007.
    const uint64_t resultId = actionId | 0x80000000u;
    // Added in 64 bits so that a large index cannot wrap. With 10 records, index 3 searches up to
    // 7, and index 7 stops at 9 because 11 is past the end.
    const uint64_t last = uint64_t{index} + 4 < list.GetLength() ? uint64_t{index} + 4 : list.GetLength() - 1;
    for (uint64_t i = index; i <= last; ++i) {
        const MessageLocation& item = list[static_cast<uint32_t>(i)];
        if (item.Has(Notation::cLeaf) && item.Id() == resultId) {
            list.MarkForAnalysis(static_cast<unsigned long>(i));
            return;
        }
    }
}
