#include "actions/lifecycle/GroupStateEvaluator.h"

#include <stdexcept>

// SKELETON: replaced by the group work.
bool GroupStateEvaluator::EvaluateMultiActionState(uint32_t, MessageLocation&, const ActionGroupHeaderSet&,
                                                   ActionData&, bool, uint16_t&, bool&, bool&, uint32_t&,
                                                   uint64_t&, TestConstraint*, bool) {
    (void)m_manager;
    throw std::logic_error("group evaluation not built");
}
