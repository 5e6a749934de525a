// RelevantMessageFieldReceiver: reads one item's header for RelevantMessage:
// routes its clauses to four guards by the clause class (without regard to
// the parent's relevance or the trash flag), collects the action fields, and
// at the start of the body makes the item's decisions and hands them to the
// owner (RelevantMessage::AdviceStart). Guards are not reset after each
// test; the next Start resets them. Owned by its RelevantMessage's reading;
// main thread only.
#pragma once

#include <cstdint>

#include "evaluation/guards/GuardReceiver.h"
#include "formats/mime/MessageReceiver.h"
#include "foundation/streams/BufferFiller.h"
#include "foundation/streams/IntegerMaker.h"
#include "foundation/time/TimeInterval.h"

struct NotationActionState;
class RelevantMessage;
class MessageLocation;

class RelevantMessageFieldReceiver : public MessageReceiver {
public:
    static constexpr uint32_t cFieldCapacity = 32;

    explicit RelevantMessageFieldReceiver(RelevantMessage& owner);

    void Start(uint32_t position) override;
    DataReceiver& StartField(uint32_t position, ConstData name) override;
    void EndField(uint32_t position) override;
    LineReceiver& StartBody(uint32_t position) override;
    void ReceiveEnd(uint32_t position) override;

private:
    struct Field {
        byte bytes[cFieldCapacity] = {};
        Buffer buffer{Data(bytes, cFieldCapacity)};
        void Clear() { buffer = Buffer(Data(bytes, cFieldCapacity)); }
        ConstData Text() const { return buffer.Used(); }
    };

    // What StartBody knows and decides about the item, filled in by the
    // decisions below in the order StartBody calls them.
    struct ItemDecisions {
        ItemDecisions(const MessageLocation& item, uint32_t at) : location(item), index(at) {}

        const MessageLocation& location;
        uint32_t index;
        bool groupHeader = false;
        bool startOrEnd = false;
        bool subAction = false;
        bool isOrWas = false;
        bool hasDelay = false;
        bool newStyle = false;
        bool runToCompletion = false;
        bool continueOnError = false;
        bool parentGroup = false;
        bool targeted = false;
        bool failed = false;
        bool expired = false;
        bool failureTested = false;
        bool failureResult = false;
        GuardResult result;
        bool applicable = false;
        bool becameApplicable = false;
        bool clearChildren = false;
    };

    GuardResult RelevanceResult(const MessageLocation& item);
    // The header's facts and the item's stored flags.
    ItemDecisions DescribeItem() const;
    // Targeted: the target clause's result, or implied for groups and
    // new-style items without one.
    void DecideTargeted(ItemDecisions& item);
    // Whether a targeted item that failed still counts as failed.
    void DecideFailed(ItemDecisions& item);
    // Whether a targeted item expired (its clause or its end time).
    void DecideExpired(ItemDecisions& item);
    // An "IsOrWasRelevant" item that never was relevant is not targeted.
    void ForgetTargetOfNeverRelevant(ItemDecisions& item) const;
    // Whether the item's relevance is decided at all.
    bool IsEvaluated(const ItemDecisions& item) const;
    // The failure clause's relevance, tested once per item.
    bool FailureRelevance(ItemDecisions& item);
    // Relevance of an old-style item: its relevance clause, if the failure
    // relevance and the target allow.
    void DecideOldStyleRelevance(ItemDecisions& item);
    // Whether the item used up its tries (marking exhausted retries).
    bool TriesExhausted(const ItemDecisions& item, const NotationActionState& state, bool ofInterest);
    // Relevance of a new-style item or a group, from its applicability, its
    // retries and (for groups) its children, as in background evaluation.
    void DecideApplicableRelevance(ItemDecisions& item);

    GuardReceiver m_relevanceGuard;
    GuardReceiver m_targetGuard;
    GuardReceiver m_failureGuard;
    GuardReceiver m_expirationGuard;
    uint32_t m_clauseClass = 1;
    RelevantMessage& m_owner;
    Field m_componentType, m_classification, m_reportCriteria, m_successCriteria, m_groupErrorPolicy,
        m_actionEndTime, m_minimumVersion, m_tryDelay;
    BufferFiller m_filler;
    uint32_t m_retryLimit = 0;
    uint32_t m_tryLimit = 0;
    bool m_targetClause = false;
    bool m_failureClause = false;
    bool m_expirationClause = false;
    bool m_failureRelevanceClause = false;
    bool m_relevanceTested = false;
    GuardResult m_relevance;
    IntegerMaker m_integer;
};
