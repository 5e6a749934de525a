#include "actions/lifecycle/ActionTaker.h"

#include <stdexcept>

// SKELETON: replaced by the taking work.
bool ActionTaker::TakeAction(uint32_t, uint64_t, bool, bool, bool, bool, uint32_t, ActionShellParser::CommandType,
                             TestConstraint*, bool& remove, bool) {
    (void)m_manager;
    remove = false;
    throw std::logic_error("taking an action not built");
}
