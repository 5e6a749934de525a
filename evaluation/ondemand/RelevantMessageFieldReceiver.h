// RelevantMessageFieldReceiver: reads one item's header for RelevantMessage:
// routes its clauses to four guards by the clause class (without regard to
// the parent's relevance or the trash flag), collects the action fields, and
// at the start of the body makes the item's decisions and hands them to the
// owner (RelevantMessage::AdviceStart). Guards are not reset after each
// test; the next Start resets them. Owned by its RelevantMessage's reading;
// main thread only.
#pragma once

#include <cstdint>

#include "evaluation/GuardReceiver.h"
#include "formats/mime/MessageReceiver.h"
#include "foundation/streams/BufferFiller.h"
#include "foundation/streams/IntegerMaker.h"
#include "foundation/time/TimeInterval.h"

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

    GuardResult RelevanceResult(const MessageLocation& item);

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
