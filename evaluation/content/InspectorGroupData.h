// InspectorGroupData: what the content index answers when the engine asks
// for an action or custom-site item by id (AdviceList::GetGroupFromId): the
// item's id and whether it is relevant. The engine only holds the record and
// hands it back; its layout is the agent's own.
#pragma once

#include <cstdint>

struct InspectorGroupData {
    uint64_t id = 0;
    bool relevant = false;
};
