// GroupStateEvaluator: decides whether a multi-action group may proceed now
// and, if so, which of its sub-actions runs next. The group leader
// (Notation::cMultiActionGroup, a multipart/digest item) carries one set of
// group headers that constrains the whole group; its sub-actions run one
// after another. The group's progress lives in the leader's action-state
// block: the sub-action counter (currentLine, 1-based: the sub-action taken
// last plus one) and the run marker (stopLine, not 0 while a run of the
// group is under way). Each candidate sub-action goes through the steps a
// single action goes through (ActionEvaluationSteps) in its own order; the
// sub-actions skipped because their activation test was false are kept in
// a GroupActivationConstraint, which the group's TestConstraint takes over
// when they held the whole run back, so that the scan re-tests only those.
//
// The evaluator holds only the action run state it works for (the action
// site and what ActionEvaluationSteps uses). Main thread only, like the
// content index, the notations and the engine.
#pragma once

#include <cstdint>

class ActionData;
class ActionGroupHeaderSet;
class ActionRunState;
class GroupActivationConstraint;
class MessageLocation;
class TestConstraint;

class GroupStateEvaluator {
public:
    explicit GroupStateEvaluator(ActionRunState& state) : m_state(state) {}

    // The evaluation of the group leader at index (location its index
    // record, headers its group headers). continuation: the group resumes
    // after a restart or shutdown command (only its post-action values are
    // copied); offerPending: the group is an offer the user has not taken
    // up (its offer and user-interface values are copied, the sub-actions
    // are not looked at). runBegins is set when the leader's run marker was
    // 0 (a new run, whose group constraints were tested), endOfGroup when
    // no sub-action is left to run; subActionNumber, runIndex and runId are
    // the position (from 0), index position and id of the sub-action the
    // evaluation stopped at (given only when it reached one). constraint,
    // when given, is emptied and then receives why the group waits.
    //
    // True when a sub-action may start now, when the group's offer may be
    // shown and for a continuation. On false data's m_stateCode and
    // m_stateSet say why, except where the group ends without a code (the
    // leader is not a multipart/digest item, a malformed "action-ui-1",
    // the end of the group, a sub-action that stopped without one). Throws
    // ActionSyntaxError for a sub-action that is not an action or whose
    // "kestle-context" is not a decimal number, and what the sub-action's
    // steps throw (DownloadConfigurationError, DownloadJobFailed, the
    // engine's interruptions, the file and MIME errors of re-reading the
    // items); an exception puts data's saved state code back first.
    bool EvaluateMultiActionState(uint32_t index, MessageLocation& location, const ActionGroupHeaderSet& headers,
                                  ActionData& data, bool continuation, uint16_t& subActionNumber, bool& runBegins,
                                  bool& endOfGroup, uint32_t& runIndex, uint64_t& runId, TestConstraint* constraint,
                                  bool offerPending);

    // The evaluation of one sub-action (index, location) of the group led
    // by leaderIndex, into data, which holds the group's values: the
    // sub-action's origin and site, whether it requires downloads, its
    // script with its type and its parameters replace data's; its
    // post-action values are taken where the group's are empty or 0.
    // runBegins: a new run of the group; periodMinutes: the distribution
    // window (the group's at the start of a run, else 0). skip is set when
    // the sub-action is not to run now and the group may go on to the next
    // (it is an analysis, not relevant, or its activation test is false:
    // skippedByActivation, the sub-action then added to activation when
    // given). True when the sub-action may start now; on false without skip
    // data's m_stateCode and m_stateSet say why (or no code for a malformed
    // "action-ui-1"). Throws ActionSyntaxError for an item that is neither
    // an action nor an analysis, an action without its action part and a
    // "kestle-context" that is not a decimal 64-bit number, and what the
    // shared steps throw; every exception first puts data's state code back
    // and takes the sub-action off the download pending list.
    bool EvaluateSubActionState(bool runBegins, uint32_t index, uint32_t leaderIndex, MessageLocation& location,
                                ActionData& data, bool& skip, bool& skippedByActivation, uint32_t periodMinutes,
                                const ActionGroupHeaderSet& headers, GroupActivationConstraint* activation);

private:
    ActionRunState& m_state;
};
