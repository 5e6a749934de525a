#include "evaluation/ondemand/RelevantMessageFieldReceiver.h"

#include "actions/ActionManager.h"
#include "agent/RegistrationManager.h"
#include "evaluation/AdviceListReceiver.h"
#include "evaluation/MessageLocation.h"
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
    if (Is(name, "x-relevant-when")) {
        switch (m_clauseClass) {
            case EasyBackgroundReceiver::cTarget:
                m_targetClause = true;
                return m_targetGuard;
            case EasyBackgroundReceiver::cExpiration:
                m_expirationClause = true;
                return m_expirationGuard;
            case EasyBackgroundReceiver::cFailure:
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
    if (m_classification.Text().IsEmpty()) return;
    const uint32_t next = EasyBackgroundReceiver::DetermineSubsequentRelevanceState(m_classification.Text());
    if (next != EasyBackgroundReceiver::cUnchanged) m_clauseClass = next;
    m_classification.Clear();
}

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

LineReceiver& RelevantMessageFieldReceiver::StartBody(uint32_t position) {
    const MessageLocation& item = m_owner.Location();
    const uint32_t index = m_owner.Index();
    AdviceList& list = AdviceList::TheAdviceList();
    const ConstData component = m_componentType.Text();
    const bool groupHeader = Is(component, "Group Header");
    const bool startOrEnd = Is(component, "Group StartAction") || Is(component, "Group EndAction");
    const bool subAction = Is(component, "Group SubAction");
    const bool isOrWas = Is(m_reportCriteria.Text(), "IsOrWasRelevant");
    TimeInterval tryDelay;
    if (!m_tryDelay.Text().IsEmpty()) {
        try {
            tryDelay = TextToInterval(m_tryDelay.Text());
        } catch (const DebuggableException&) {
            // A delay the interval language does not read counts as none.
        }
    }
    const bool hasDelay = tryDelay != TimeInterval();
    const bool newStyle = item.Has(Notation::cActionContent70);
    const bool runToCompletion = Is(m_successCriteria.Text(), "RunToCompletion");
    const bool continueOnError = !Is(m_groupErrorPolicy.Text(), "AbortOnError");
    bool parentGroup = false;
    if (item.ParentOffset() != 0 && index >= item.ParentOffset())
        parentGroup = list[index - item.ParentOffset()].Has(Notation::cMultiActionGroup);

    bool targeted = item.Has(Notation::cBeenTargeted);
    bool failed = item.Has(Notation::cFailed);
    bool expired = item.Has(Notation::cExpired);
    if (m_targetClause) {
        m_targetGuard.Test();
        if (!targeted && m_targetGuard.Relevant()) targeted = true;
    } else if (groupHeader || newStyle) {
        targeted = true;
    }
    bool failureTested = false, failureResult = false;
    if (targeted && failed) {
        if (m_failureClause) {
            m_failureGuard.Test();
            failed = failureResult = m_failureGuard.Relevant();
            failureTested = true;
        } else if ((!groupHeader || !newStyle) && Is(m_successCriteria.Text(), "OriginalRelevance")) {
            failed = RelevanceResult(item).relevant;
        } else if (groupHeader) {
            failed = list.AnyChildFailed(index);
        }
    }
    if (targeted && m_expirationClause) {
        m_expirationGuard.Test();
        expired = !m_expirationGuard.Relevant();
    } else if (targeted && newStyle && !m_actionEndTime.Text().IsEmpty()) {
        expired = RegistrationManager::IsExpired(m_actionEndTime.Text());
    }
    if (isOrWas && !item.Has(Notation::cEverRelevant) && !item.Has(Notation::cRelevant)) targeted = false;

    GuardResult result;
    bool applicable = false, becameApplicable = false, clearChildren = false;
    if (!startOrEnd && !expired && (targeted || !m_targetClause)) {
        if (!newStyle && !groupHeader) {
            bool allowed = true;
            if (m_failureRelevanceClause) {
                if (!failureTested) {
                    m_failureGuard.Test();
                    failureResult = m_failureGuard.Relevant();
                    failureTested = true;
                }
                allowed = failureResult;
            }
            if (m_targetClause && !targeted) allowed = false;
            if (allowed) result = RelevanceResult(item);
        } else {
            // Applicability, as in background evaluation.
            uint16_t tryCount = 0, retryCount = 0, counterD = 0;
            {
                NotationReference notation(item);
                tryCount = notation->ActionState().counterA;
                retryCount = notation->ActionState().counterB;
                counterD = notation->ActionState().counterD;
            }
            uint32_t interest = AdviceList::cNoItem;
            const bool ofInterest =
                groupHeader ? counterD != 0 : ActionManager::The().GetActionOfInterestIndex(interest) && interest == index;
            bool triesExhausted = false;
            if (!ofInterest) {
                const bool retriesExhausted = !parentGroup && retryCount > m_retryLimit;
                if (retriesExhausted) {
                    NotationReference notation(item);
                    if (!(notation->ActionState().actionFlags & cRetriesExhaustedFlag))
                        notation.Set()->ActionState().actionFlags |= cRetriesExhaustedFlag;
                }
                triesExhausted = !parentGroup && m_tryLimit != 0 && tryCount >= m_tryLimit &&
                                 (retriesExhausted || retryCount == 0);
            }
            const bool customDelay = !failed && Is(m_successCriteria.Text(), "CustomRelevance") && hasDelay;
            bool relevantForApplicability = !customDelay;
            if (relevantForApplicability && m_failureRelevanceClause) {
                if (!failureTested) {
                    m_failureGuard.Test();
                    failureResult = m_failureGuard.Relevant();
                    failureTested = true;
                }
                relevantForApplicability = failureResult;
            }
            GuardResult relevance;
            relevance.relevant = true;
            if (relevantForApplicability) relevance = RelevanceResult(item);
            relevantForApplicability = relevantForApplicability && relevance.relevant;
            applicable = !triesExhausted && !expired && targeted && relevantForApplicability;
            if (!item.Has(Notation::cRelevant) && !(m_tryLimit != 0 && static_cast<uint32_t>(tryCount) + 1 > m_tryLimit))
                becameApplicable = applicable && !item.Has(Notation::cApplicable);
            result = relevance;
            bool relevant = item.Has(Notation::cRelevant);
            if (relevant) {
                relevant = retryCount == 0 ? applicable : (ofInterest || (applicable && (!failureTested || failureResult)));
            } else if (applicable) {
                if (!groupHeader) {
                    relevant = becameApplicable;
                } else if ((becameApplicable && list.ChildApplicabilitySatisfied(index)) ||
                           list.ChildApplicabilityBecameSatisfied(index)) {
                    relevant = true;
                    clearChildren = newStyle;
                }
            }
            if (relevant && !item.Has(Notation::cRelevant) && !subAction) becameApplicable = false;
            result.relevant = relevant;
        }
    }
    if (startOrEnd || expired || (!targeted && m_targetClause)) {
        result = GuardResult();
        applicable = becameApplicable = false;
    }
    m_owner.AdviceStart(result, position, targeted, failed, expired, hasDelay, runToCompletion, continueOnError,
                        applicable, becameApplicable, subAction, clearChildren);
    return LineReceiver::ignore;
}

void RelevantMessageFieldReceiver::ReceiveEnd(uint32_t position) {
    (void)position;
    m_owner.AdviceEnd();
}
