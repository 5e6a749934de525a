// CheckRelevantActionList: aborts unless the action manager's relevant-action
// list is ordered by (id, index) with each pair once and both its cursors
// point at an entry or the end. For the libFuzzer targets only.
#pragma once

#include <cstdlib>

#include "actions/lifecycle/ActionManager.h"

inline void CheckRelevantActionList() {
    RelevantActionList& list = ActionManager::The().GetRelevantActionList();
    bool scanFound = list.ScanCursor() == list.end(), savedFound = list.SavedCursor() == list.end();
    const RelevantActionItem* previous = nullptr;
    for (auto entry = list.begin(); entry != list.end(); ++entry) {
        if (entry == list.ScanCursor()) scanFound = true;
        if (entry == list.SavedCursor()) savedFound = true;
        if (previous) {
            const bool ordered = previous->ActionId() < entry->ActionId() ||
                                 (previous->ActionId() == entry->ActionId() && previous->Index() < entry->Index());
            if (!ordered) std::abort();
        }
        previous = &*entry;
    }
    if (!scanFound || !savedFound) std::abort();
}
