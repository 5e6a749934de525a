/*
 * Turns the header fields of one item into its current state. Start resets the receiver,
 * StartField routes guard text into one of four guard receivers and the other known fields into
 * buffers or integers, and StartBody, reached when the fields are complete, takes the decisions.
 * An ItemDecisions that begins with the stored flags passes through them in a fixed order:
 * targeted first, since failed and expired depend on it, and relevance last, since it uses all
 * three. The outcome goes to the owner's AdviceStart. Results of the relevance and failure guards
 * are kept, because several decisions may ask for them.
 */
#include "evaluation/ondemand/RelevantMessageFieldReceiver.h"

#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/EvaluationHooks.h"
#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/notations/NotationReference.h"
#include "evaluation/ondemand/RelevantMessage.h"
#include "evaluation/walk/EasyBackgroundReceiver.h"
#include "foundation/languages/IntervalText.h"

namespace {

bool Is(ConstData text, const char* literal) { return text == ConstData(literal); }
constexpr uint16_t cRetriesExhaustedFlag = 0x800;

}  // namespace

RelevantMessageFieldReceiver::RelevantMessageFieldReceiver(RelevantMessage& owner)
    : m_relevanceGuard(AdviceListReceiver::context),
      m_targetGuard(AdviceListReceiver::context),
      m_failureGuard(AdviceListReceiver::context),
      m_expirationGuard(AdviceListReceiver::context),
      m_owner(owner) {}

void RelevantMessageFieldReceiver::Start(uint32_t position) {
    (void)position;
    for (GuardReceiver* guard : {&m_relevanceGuard, &m_targetGuard, &m_failureGuard, &m_expirationGuard})
        guard->Reset();
    // Clauses count towards relevance until a classification field says otherwise.
    m_clauseClass = EasyBackgroundReceiver::cRelevance;
    for (Field* field : {&m_componentType, &m_classification, &m_reportCriteria, &m_successCriteria,
                         &m_groupErrorPolicy, &m_actionEndTime, &m_minimumVersion, &m_tryDelay})
        field->Clear();
    m_retryLimit = m_tryLimit = 0;
    m_targetClause = m_failureClause = m_expirationClause = m_failureRelevanceClause = false;
    m_relevanceTested = false;
    m_relevance = GuardResult();
}

DataReceiver& RelevantMessageFieldReceiver::StartField(uint32_t position, ConstData name) {
    (void)position;
    // The guard depends on the class in force, so the order of fields matters: a clause before a
    // classification as failure goes to the relevance guard, one after it to the failure guard.
    if (Is(name, "x-relevant-when")) {
        switch (m_clauseClass) {
            case EasyBackgroundReceiver::cTarget:
                m_targetClause = true;
                return m_targetGuard;
            case EasyBackgroundReceiver::cExpiration:
                m_expirationClause = true;
                return m_expirationGuard;
            case EasyBackgroundReceiver::cFailure:
                // Sets both flags: the clause decides about failure and is also a condition of
                // relevance. An x-failed-when field sets only the first.
                m_failureClause = m_failureRelevanceClause = true;
                return m_failureGuard;
            default:
                return m_relevanceGuard;
        }
    }
    if (Is(name, "x-action-component-type")) return m_filler(m_componentType.buffer);
    if (Is(name, "action-retry-limit")) return m_integer(m_retryLimit);
    if (Is(name, "action-try-limit")) return m_integer(m_tryLimit);
    if (Is(name, "action-try-delay")) return m_filler(m_tryDelay.buffer);
    if (Is(name, "action-end-time")) return m_filler(m_actionEndTime.buffer);
    if (Is(name, "x-failed-when")) {
        m_failureClause = true;
        return m_failureGuard;
    }
    if (Is(name, "x-classify-subsequent-relevance")) return m_filler(m_classification.buffer);
    if (Is(name, "x-report-criteria")) return m_filler(m_reportCriteria.buffer);
    if (Is(name, "x-success-criteria")) return m_filler(m_successCriteria.buffer);
    if (Is(name, "x-group-error-policy")) return m_filler(m_groupErrorPolicy.buffer);
    if (Is(name, "x-tavrel-minimum-required-client-version")) return m_filler(m_minimumVersion.buffer);
    return DataReceiver::ignore;
}

void RelevantMessageFieldReceiver::EndField(uint32_t position) {
    (void)position;
    // Runs after every field, but has work only after a classification, whose text is complete
    // only now. Clearing it keeps later fields from applying it again, and an unchanged answer
    // leaves the class as it was.
    if (m_classification.Text().IsEmpty()) return;
    const uint32_t next = EasyBackgroundReceiver::DetermineSubsequentRelevanceState(m_classification.Text());
    if (next != EasyBackgroundReceiver::cUnchanged) m_clauseClass = next;
    m_classification.Clear();
}

// Tests the relevance guard at the first request only, giving it the stored flag and fingerprint
// as the previous result. Both DecideFailed and the relevance decisions may ask.
GuardResult RelevantMessageFieldReceiver::RelevanceResult(const MessageLocation& item) {
    if (!m_relevanceTested) {
        GuardResult old;
        old.relevant = item.Has(Notation::cRelevant);
        old.fingerprint = item.Fingerprint();
        old.evaluated = true;
        m_relevanceGuard.Test(old);
        m_relevance = m_relevanceGuard.Result();
        m_relevanceTested = true;
    }
    return m_relevance;
}

// ---- the decisions at the start of the body -----------------------------------

RelevantMessageFieldReceiver::ItemDecisions RelevantMessageFieldReceiver::DescribeItem() const {
    const MessageLocation& location = m_owner.Location();
    ItemDecisions item(location, m_owner.Index());
    const ConstData component = m_componentType.Text();
    item.groupHeader = Is(component, "Group Header");
    item.startOrEnd = Is(component, "Group StartAction") || Is(component, "Group EndAction");
    item.subAction = Is(component, "Group SubAction");
    item.isOrWas = Is(m_reportCriteria.Text(), "IsOrWasRelevant");
    TimeInterval tryDelay;
    if (!m_tryDelay.Text().IsEmpty()) {
        try {
            tryDelay = TextToInterval(m_tryDelay.Text());
        } catch (const DebuggableException&) {
            // A delay the interval language does not read counts as none.
        }
    }
    // A missing or unreadable delay leaves the default interval and so counts as no delay.
    item.hasDelay = tryDelay != TimeInterval();
    item.newStyle = location.Has(Notation::cActionContent70);
    item.runToCompletion = Is(m_successCriteria.Text(), "RunToCompletion");
    // A missing policy, or one with other text, means continuing.
    item.continueOnError = !Is(m_groupErrorPolicy.Text(), "AbortOnError");
    if (location.ParentOffset() != 0 && item.index >= location.ParentOffset())
        item.parentGroup =
            AdviceList::TheAdviceList()[item.index - location.ParentOffset()].Has(Notation::cMultiActionGroup);
    item.targeted = location.Has(Notation::cBeenTargeted);
    item.failed = location.Has(Notation::cFailed);
    item.expired = location.Has(Notation::cExpired);
    return item;
}

// Can only add the targeted state, never take it away. Without a target clause, group headers and
// new-style items are targeted at once, while other items keep their stored flag.
void RelevantMessageFieldReceiver::DecideTargeted(ItemDecisions& item) {
    if (m_targetClause) {
        m_targetGuard.Test();
        if (!item.targeted && m_targetGuard.Relevant()) item.targeted = true;
    } else if (item.groupHeader || item.newStyle) {
        item.targeted = true;
    }
}

// Only confirms or clears a stored failure; an item not marked failed is left alone. A failure
// clause decides first, then the original relevance (the item counts as failed while it is still
// relevant), then, for a group header, its children. If none applies, the stored flag stands.
void RelevantMessageFieldReceiver::DecideFailed(ItemDecisions& item) {
    if (!item.targeted || !item.failed) return;
    if (m_failureClause) {
        m_failureGuard.Test();
        // The answer is kept in the item as well, so FailureRelevance need not test the guard
        // again.
        item.failed = item.failureResult = m_failureGuard.Relevant();
        item.failureTested = true;
    } else if ((!item.groupHeader || !item.newStyle) && Is(m_successCriteria.Text(), "OriginalRelevance")) {
        item.failed = RelevanceResult(item.location).relevant;
    } else if (item.groupHeader) {
        item.failed = AdviceList::TheAdviceList().AnyChildFailed(item.index);
    }
}

void RelevantMessageFieldReceiver::DecideExpired(ItemDecisions& item) {
    if (!item.targeted) return;
    if (m_expirationClause) {
        m_expirationGuard.Test();
        // The guard describes when the item is still in force, hence the negation: not relevant
        // means expired.
        item.expired = !m_expirationGuard.Relevant();
    } else if (item.newStyle && !m_actionEndTime.Text().IsEmpty()) {
        item.expired = EvaluationHooks::The().IsExpired(m_actionEndTime.Text());
    }
}

// Drops the target of an item that is reported once it is or was relevant but has never been so.
// It runs after the failed and expired decisions, which therefore still saw the target;
// IsEvaluated sees it gone.
void RelevantMessageFieldReceiver::ForgetTargetOfNeverRelevant(ItemDecisions& item) const {
    const MessageLocation& location = item.location;
    if (item.isOrWas && !location.Has(Notation::cEverRelevant) && !location.Has(Notation::cRelevant))
        item.targeted = false;
}

bool RelevantMessageFieldReceiver::IsEvaluated(const ItemDecisions& item) const {
    // Being untargeted rules an item out only when it has a target clause.
    return !item.startOrEnd && !item.expired && (item.targeted || !m_targetClause);
}

bool RelevantMessageFieldReceiver::FailureRelevance(ItemDecisions& item) {
    if (!item.failureTested) {
        m_failureGuard.Test();
        item.failureResult = m_failureGuard.Relevant();
        item.failureTested = true;
    }
    return item.failureResult;
}

// When a condition fails, the relevance guard is not tested for this decision and the item keeps
// the reset result.
void RelevantMessageFieldReceiver::DecideOldStyleRelevance(ItemDecisions& item) {
    bool allowed = true;
    if (m_failureRelevanceClause) allowed = FailureRelevance(item);
    if (m_targetClause && !item.targeted) allowed = false;
    if (allowed) item.result = RelevanceResult(item.location);
}

// With a retry limit of 2 the retries are used up at run count 3, the first run plus two retries.
// The tries are exhausted only if the try count has also reached its limit, or if it has and
// nothing was run yet: with a try limit of 3, three tries and run count 1 are not exhausted. A try
// limit of 0 means no limit, and members of a multiple action group are never exhausted.
bool RelevantMessageFieldReceiver::TriesExhausted(const ItemDecisions& item, const NotationActionState& state,
                                                  bool ofInterest) {
    if (ofInterest) return false;
    const bool retriesExhausted = !item.parentGroup && state.runCount > m_retryLimit;
    if (retriesExhausted) {
        // Read before it is written: Set marks the notation changed and stamps its date, which
        // should happen only when the bit is still missing.
        NotationReference notation(item.location);
        if (!(notation->ActionState().flagWord & cRetriesExhaustedFlag))
            notation.Set()->ActionState().flagWord |= cRetriesExhaustedFlag;
    }
    return !item.parentGroup && m_tryLimit != 0 && state.tryCount >= m_tryLimit &&
           (retriesExhausted || state.runCount == 0);
}

void RelevantMessageFieldReceiver::DecideApplicableRelevance(ItemDecisions& item) {
    const MessageLocation& location = item.location;
    NotationActionState state;
    {
        NotationReference notation(location);
        state = notation->ActionState();
    }
    uint32_t interest = AdviceList::cNoItem;
    // A group header is of interest while it has a stop line, another item when the hooks name its
    // index.
    const bool ofInterest = item.groupHeader ? state.stopLine != 0
                                             : EvaluationHooks::The().ActionOfInterestIndex(interest) &&
                                                   interest == item.index;
    const bool triesExhausted = TriesExhausted(item, state, ofInterest);
    // Such an item is not tested for relevance here and cannot be applicable.
    const bool customDelay = !item.failed && Is(m_successCriteria.Text(), "CustomRelevance") && item.hasDelay;
    bool relevantForApplicability = !customDelay;
    if (relevantForApplicability && m_failureRelevanceClause) relevantForApplicability = FailureRelevance(item);
    GuardResult relevance;
    // Stands in when the relevance guard is not tested; applicability is then already ruled out,
    // and the relevant field is replaced at the end.
    relevance.relevant = true;
    if (relevantForApplicability) relevance = RelevanceResult(location);
    relevantForApplicability = relevantForApplicability && relevance.relevant;
    item.applicable = !triesExhausted && !item.expired && item.targeted && relevantForApplicability;
    // Newly applicable needs an item that is not relevant now and has a try left. With a limit of
    // 3, a count of 2 passes (3 is not above 3) and a count of 3 does not.
    if (!location.Has(Notation::cRelevant) &&
        !(m_tryLimit != 0 && static_cast<uint32_t>(state.tryCount) + 1 > m_tryLimit))
        item.becameApplicable = item.applicable && !location.Has(Notation::cApplicable);
    item.result = relevance;
    bool relevant = location.Has(Notation::cRelevant);
    // A relevant item that has not run stays relevant while applicable. Once it has run, being of
    // interest is enough; otherwise it must be applicable and a tested failure guard must have
    // been relevant.
    if (relevant) {
        relevant = state.runCount == 0
                       ? item.applicable
                       : (ofInterest || (item.applicable && (!item.failureTested || item.failureResult)));
    } else if (item.applicable) {
        AdviceList& list = AdviceList::TheAdviceList();
        // An item that is not relevant turns so only on a change: merely still being applicable is
        // not enough. A group header also needs its children's applicability satisfied, or newly
        // satisfied.
        if (!item.groupHeader) {
            relevant = item.becameApplicable;
        } else if ((item.becameApplicable && list.ChildApplicabilitySatisfied(item.index)) ||
                   list.ChildApplicabilityBecameSatisfied(item.index)) {
            relevant = true;
            item.clearChildren = item.newStyle;
        }
    }
    // Becoming relevant takes the place of becoming applicable; only a sub-action reports both.
    if (relevant && !location.Has(Notation::cRelevant) && !item.subAction) item.becameApplicable = false;
    // Only this field is replaced, so the fingerprint of the tested guard survives.
    item.result.relevant = relevant;
}

LineReceiver& RelevantMessageFieldReceiver::StartBody(uint32_t position) {
    ItemDecisions item = DescribeItem();
    DecideTargeted(item);
    DecideFailed(item);
    DecideExpired(item);
    ForgetTargetOfNeverRelevant(item);
    // An item not evaluated reports the reset result, neither applicable nor
    // newly so.
    if (IsEvaluated(item)) {
        // Group headers take the applicability path even when they are old-style.
        if (!item.newStyle && !item.groupHeader)
            DecideOldStyleRelevance(item);
        else
            DecideApplicableRelevance(item);
    }
    m_owner.AdviceStart(item.result, position, item.targeted, item.failed, item.expired, item.hasDelay,
                        item.runToCompletion, item.continueOnError, item.applicable, item.becameApplicable,
                        item.subAction, item.clearChildren);
    return LineReceiver::ignore;
}

void RelevantMessageFieldReceiver::ReceiveEnd(uint32_t position) {
    (void)position;
    // Takes no decisions, so without a StartBody before it the owner keeps its initial values.
    m_owner.AdviceEnd();
}
