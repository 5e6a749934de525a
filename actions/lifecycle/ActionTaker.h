// ActionTaker: the decision step between a relevant action item and its
// run (ActionManager::TakeAction). SKELETON: the taking work replaces this
// file.
#pragma once

#include <cstdint>

#include "actions/script/ActionShellParser.h"

class ActionManager;
class TestConstraint;

class ActionTaker {
public:
    explicit ActionTaker(ActionManager& manager) : m_manager(manager) {}

    bool TakeAction(uint32_t index, uint64_t actionId, bool checkDownloads, bool approved, bool noPostpone,
                    bool forceRun, uint32_t countdownSeconds, ActionShellParser::CommandType restartKind,
                    TestConstraint* constraint, bool& remove, bool useGivenPostpone);

private:
    ActionManager& m_manager;
};
