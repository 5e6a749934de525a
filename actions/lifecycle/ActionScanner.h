// ActionScanner: the scan of the relevant-action list that offers each
// entry in turn to TakeAction. SKELETON: the scan work replaces this file.
#pragma once

#include <cstdint>

#include "foundation/time/TimeInterval.h"

class ActionManager;

class ActionScanner {
public:
    explicit ActionScanner(ActionManager& manager) : m_manager(manager) {}

    // The scan within budget (actionId 0), or for the one action with the id.
    void Scan(uint64_t actionId, const TimeInterval& budget);

private:
    ActionManager& m_manager;
};
