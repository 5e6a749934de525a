// EasyBackgroundReceiver: the AdviceListReceiver through which the
// background walk reads a content file that is due. Per item it collects the
// guard clauses and attributes of the header, decides whether the item is
// evaluated now, tests its guards (relevance, target, failure, expiration)
// and hands the outcome to the content index (AdviceList::
// EasyBackgroundAdvice). It keeps the class-wide evaluation clock (which
// period slots are due), the periods with which the file must come back,
// and whether the file can be side-lined.
//
// Owned by the background pool; the class-wide clock and stacks assume one
// background receiver reads at a time. Main thread only. Engine exceptions
// from guard tests pass to the walk; a header that no longer matches the
// index raises MessageFileError; a non-relevant container covering the rest
// of the file raises SkipMessageFile.
#pragma once

#include <cstdint>
#include <vector>

#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/guards/GuardReceiver.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/streams/IntegerMaker.h"
#include "foundation/time/TimeInterval.h"

class MessageLocation;

// The rest of the file lies inside a container that is not relevant.
ZIV_EXCEPTION_CLASS(SkipMessageFile, DebuggableException);

class EasyBackgroundReceiver : public AdviceListReceiver {
public:
    static constexpr uint32_t cFieldCapacity = 32;
    // Periods below this are always due (and count as this in the gcd).
    static constexpr TimeInterval cMinimumPeriod = TimeInterval::Seconds(1);
    static constexpr TimeInterval cLargestInterval = TimeInterval(INT64_MAX);

    // The guard classes of "x-classify-subsequent-relevance".
    enum ClauseClass : uint32_t { cUnchanged = 0, cRelevance = 1, cTarget = 2, cExpiration = 3, cFailure = 4 };
    // 1 "Applicability", 2 "Targeting", 3 "Expiration", 4 "Failure", else 0.
    static uint32_t DetermineSubsequentRelevanceState(ConstData text);

    // resumeOffset and currentOffset are the pool's.
    EasyBackgroundReceiver(AdviceList& list, uint32_t& resumeOffset, uint32_t& currentOffset);
    ~EasyBackgroundReceiver() override;

    void Start(uint32_t offset) override;
    DataReceiver& StartField(uint32_t offset, ConstData name) override;
    void EndField(uint32_t offset) override;
    LineReceiver& StartBody(uint32_t offset) override;
    void ReceiveEnd(uint32_t offset) override;
    void StartFile(MessageFile& file) override;
    void ClearInspectorCaches() override;
    bool SideLineEligible() override { return m_sideLineEligible; }
    void PrepareForOptimizations() override;

    uint32_t ClauseClassNow() const { return m_clauseClass; }

    // The class-wide clock.
    static void ResetEvaluationTimes(TimeInterval last, TimeInterval thisPass, TimeInterval spread);
    // change = the background timer's elapsed time.
    static void UpdateChangeTime();
    static void SetChangeTime(TimeInterval change) { s_change = change; }
    static TimeInterval ChangeTime() { return s_change; }
    // Whether a period P is due for the current file.
    static bool TimeToEvaluate(TimeInterval period);
    // Whether period P is due given the last evaluation L, this pass T, the
    // spread S and the last change C (all on the background timer).
    static bool TimeToEvaluate(TimeInterval period, TimeInterval last, TimeInterval thisPass, TimeInterval spread,
                               TimeInterval change);
    // Feeds one item period into the running gcds.
    static void Gcd(TimeInterval period);
    // The gcd of every period (1 second without any).
    static TimeInterval GetNextEvaluationTimeInterval0();
    // The gcd of the periods due since the last change (largest interval
    // without any).
    static TimeInterval GetNextEvaluationTimeInterval1();
    // Rounded towards minus infinity.
    static int64_t TFloor(int64_t t, int64_t p);

private:
    struct Field {
        byte bytes[cFieldCapacity] = {};
        Buffer buffer{Data(bytes, cFieldCapacity)};
        void Clear() { buffer = Buffer(Data(bytes, cFieldCapacity)); }
        ConstData Text() const { return buffer.Used(); }
        bool Empty() const { return buffer.Used().IsEmpty(); }
    };
    // What one item's applicability decision found.
    struct Applicability {
        bool ofInterest = false;
        bool applicable = false;
        bool becameApplicable = false;
    };

    // What StartBody knows and decides about one item, filled in by the
    // decisions below in the order StartBody calls them.
    struct ItemDecisions {
        ItemDecisions(MessageLocation& item, uint32_t at) : location(item), index(at) {}

        MessageLocation& location;
        uint32_t index;
        bool leaf = false;
        bool groupHeader = false;
        bool startOrEnd = false;
        bool subAction = false;
        bool isOrWas = false;
        bool parentGroup = false;
        bool newStyle = false;
        bool parentRelevant = false;
        TimeInterval tryDelay;
        bool hasDelay = false;
        bool customDelay = false;
        // Whether a group's header would have been relevant (inherited by its
        // children, and set by a sub-action that became applicable).
        bool wouldBeRelevant = false;
        bool targeted = false;
        bool failed = false;
        bool expired = false;
        bool applicable = false;
        bool becameApplicable = false;
        InspectionFingerprint targetFingerprint = cUnevaluatedFingerprint;
    };

    // The item's header facts and its stored flags.
    ItemDecisions DescribeItem();
    // MessageFileError when the header no longer matches the index.
    void RequireIndexMatchesHeader(const ItemDecisions& item);
    // Flags the header sets once: new-style content, offer, inclusion in the
    // group's applicability, suppressed reporting.
    void CopyHeaderFlags(const ItemDecisions& item);
    // Targeted: the target clause's result, or implied for groups and
    // new-style items without one.
    void DecideTargeted(ItemDecisions& item);
    // Whether a targeted item that failed still counts as failed.
    void DecideFailed(ItemDecisions& item);
    // Whether a targeted item expired (its clause or its end time).
    void DecideExpired(ItemDecisions& item);
    // Whether the item's relevance is decided in this pass.
    bool IsEvaluatedNow(const ItemDecisions& item) const;
    void EvaluateItem(ItemDecisions& item, uint32_t offset);
    // An item with no relevance clause of its own: relevant unless its
    // applicability says otherwise.
    void AdviseWithoutRelevanceClause(ItemDecisions& item, TimeInterval inheritedPeriod, TimeInterval period);
    // Whether the relevance clause is tested now: the item is past the
    // resume point and its period is due.
    bool IsDueNow(const ItemDecisions& item, uint32_t offset, TimeInterval period);
    // Relevance of an old-style item: its relevance clause, if the failure
    // relevance and the target allow.
    bool DecideOldStyleRelevance(const ItemDecisions& item);
    // Relevance of a new-style item or a group: from its applicability, its
    // retries, its try delay and (for groups) its children.
    bool DecideApplicableRelevance(ItemDecisions& item);
    // Whether the try delay after the last failed try still runs.
    bool TryDelayPending(const ItemDecisions& item, const Applicability& a) const;
    void TakeApplicability(ItemDecisions& item, Applicability& out);
    // The decision to the index, the side-line state and the analysis marks.
    void AdviseEvaluated(ItemDecisions& item, bool relevant);
    // An item not evaluated in this pass keeps its relevance (a sub-action
    // that became applicable makes its group relevant).
    void AdviseNotEvaluated(ItemDecisions& item);

    DataReceiver& RouteRelevantWhen();
    GuardResult EvaluateGuard(GuardReceiver& guard, const MessageLocation& item, const char* label, bool leaf);
    bool TestAndReset(GuardReceiver& guard, const char* label, const char* resetText);
    void ResetGuard(GuardReceiver& guard, const char* resetText);
    bool RelevanceResult(const MessageLocation& item, bool leaf);
    bool FailureRelevanceResult();
    Applicability DetermineApplicability(MessageLocation& item, uint32_t index, bool parentMultiActionGroup,
                                         bool groupHeader, bool expired, bool target, bool customDelay);
    void UpdateEligible(bool groupHeader, bool result, const MessageLocation& item,
                        const InspectionFingerprint& fingerprint);
    void SkipRestOfFile(uint32_t index);
    bool NewStyle(bool parentActionContent70) const;
    TimeInterval FieldPeriod(const Field& field, TimeInterval fallback) const;
    bool ActionSiteAnalysis(const MessageLocation& item) const;

    GuardReceiver m_relevanceGuard;
    GuardReceiver m_targetGuard;
    GuardReceiver m_failureGuard;
    GuardReceiver m_expirationGuard;
    bool m_relevanceClauseTaken = false;
    bool m_relevanceFieldSeen = false;
    bool m_targetClauseTaken = false;
    bool m_failureClauseTaken = false;
    bool m_failureRelevanceClauseTaken = false;
    bool m_expirationClauseTaken = false;
    bool m_fieldSeen = false;
    bool m_sideLineEligible = false;
    uint32_t m_lastItemEnd = 0;
    uint32_t m_tryLimit = 0;
    uint32_t m_retryLimit = 0;
    uint32_t m_clauseClass = cRelevance;
    Field m_id, m_componentType, m_reportCriteria, m_successCriteria, m_actionEndTime, m_childPeriod, m_period,
        m_classification, m_minimumVersion, m_includeInGroup, m_tryDelay;
    uint32_t& m_resumeOffset;
    uint32_t& m_currentOffset;
    uint32_t m_offer = 0;
    uint32_t m_suppressReporting = 0;
    IntegerMaker m_integer;
    // Guard results taken once per item.
    bool m_relevanceTested = false;
    GuardResult m_relevanceResult;
    bool m_failureRelevanceTested = false;
    bool m_failureRelevanceResult = false;

    static TimeInterval s_lastPass, s_thisPass, s_spreadAdjust, s_change;
    static TimeInterval s_nextP0, s_nextP1, s_lastInterval0, s_lastInterval1;
    static bool s_gcdValid0, s_gcdValid1;
    static std::vector<TimeInterval> s_childEvaluationPeriods;
    static std::vector<bool> s_wouldBeRelevant;
};
