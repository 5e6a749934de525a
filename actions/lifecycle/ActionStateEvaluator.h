// ActionStateEvaluator: decides whether one relevant action item that is not
// part of a multi-action group may be taken now. It evaluates the item's
// relevance afresh, reads its action part's header fields into an ActionData
// (or, for a 7.0-format item, copies its group headers there and tests
// their constraints), checks what the action needs of the agent (its origin
// id, its site, a script of a type the agent runs, the action lock, its
// "action-ui-1" flags), runs the temporal distribution delay and brings its
// downloads to the point where they are ready. When something holds the
// action back it records the state code in the ActionData (m_stateCode with
// m_stateSet 1) and, when asked, why in a TestConstraint; it answers true
// only when the action can start now (or, for an offer the user has not
// taken up, may be offered).
//
// Every "no" also takes the action off the manager's download pending list,
// except where it waits for something that the pending list times: a
// relevance that went away, a false group constraint, an unknown script
// type, the action lock, a malformed "action-ui-1", the distribution delay
// and the download job.
//
// The steps it shares with the evaluation of a group's sub-action are
// ActionEvaluationSteps. The evaluator holds only the action run state it
// works for (its pending list, its relay question and its non-timer
// trigger); the randomness of the distribution delay comes through
// SiteServiceHooks::RandomNumber, the server's apparent date through
// EvaluationHooks. Main thread only, like the content index, the notations
// and the engine.
#pragma once

#include <cstdint>

class ActionData;
class ActionGroupHeaderSet;
class ActionRunState;
class MessageLocation;
class TestConstraint;

class ActionStateEvaluator {
public:
    explicit ActionStateEvaluator(ActionRunState& state) : m_state(state) {}

    // The evaluation of the item at index (location its index record).
    // headers: the item's parsed group headers, null when it has none.
    // checkDownloads false skips the distribution and download steps;
    // continuation: the action resumes after a restart or shutdown command
    // (relevance, restart marks, the lock and most content checks are
    // skipped); offerPending: the item is an offer not yet accepted (its
    // activation and group constraints do not hold it back). On false
    // data's m_stateCode and m_stateSet say why, except where the item ends
    // without a code (not a related item, not relevant, no action part, a
    // malformed "action-ui-1"). Throws DownloadConfigurationError and
    // DownloadJobFailed for a download manager that cannot work and a failed
    // job; passes the engine's interruptions, the file and MIME errors of
    // re-reading the item and the syntax errors of the mirror download
    // list; once the state was saved, an exception puts it back into data
    // first, and every exception takes the action off the pending list.
    bool EvaluateActionState(uint32_t index, MessageLocation& location, const ActionGroupHeaderSet* headers,
                             ActionData& data, bool checkDownloads, bool continuation, TestConstraint* constraint,
                             bool offerPending);

    // True when highPriorityOnly is false, else exactly when the item is
    // marked high priority (MessageLocation::cUrgent).
    static bool MatchesPriority(const MessageLocation& location, bool highPriorityOnly);

    // The distribution delay in seconds (ActionEvaluationSteps'
    // DistributionDelaySeconds, which the steps use).
    static uint64_t DistributionDelaySeconds(uint32_t periodMinutes, uint32_t random);

    // Marks the result analysis of the action at index for analysis: for an
    // item not in the 7.0 format, the first leaf among it and the four items
    // after it (not past the index's end) whose id has the action's high
    // word and its low word with bit 0x80000000 set. Nothing otherwise.
    static void MarkResultAnalysis(uint32_t index, uint64_t actionId);

private:
    ActionRunState& m_state;
};
