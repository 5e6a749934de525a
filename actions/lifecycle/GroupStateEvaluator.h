// GroupStateEvaluator: decides whether a multi-action group may proceed now
// and which of its sub-actions runs next. SKELETON: the group work replaces
// this file (its header comment, the sub-action evaluation, the rest).
#pragma once

#include <cstdint>

class ActionData;
class ActionGroupHeaderSet;
class ActionManager;
class MessageLocation;
class TestConstraint;

class GroupStateEvaluator {
public:
    explicit GroupStateEvaluator(ActionManager& manager) : m_manager(manager) {}

    bool EvaluateMultiActionState(uint32_t index, MessageLocation& location, const ActionGroupHeaderSet& headers,
                                  ActionData& data, bool continuation, uint16_t& subActionNumber, bool& runBegins,
                                  bool& endOfGroup, uint32_t& runIndex, uint64_t& runId, TestConstraint* constraint,
                                  bool offerPending);

private:
    ActionManager& m_manager;
};
