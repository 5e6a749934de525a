// RelevantActionItem: one entry of the action manager's relevant-action
// list: the item's position in the content index and its action id, whether
// the user has the action before him or asked for it to run now, the group
// headers the evaluators cached, the reason it is held back (TestConstraint),
// the post-action message the evaluators keep for the end of the action and
// the user's confirmation of the group filter. The entry owns its headers
// and constraint. Copying copies the position, the id, the two flags, the
// filter fields and a deep copy of the headers; the copy's constraint and
// post-action message start empty. Main thread only; only allocation throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "actions/items/ActionGroupHeaderSet.h"
#include "actions/lifecycle/TestConstraint.h"
#include "foundation/time/Instant.h"

class RelevantActionItem {
public:
    RelevantActionItem(uint32_t index, uint64_t actionId) : m_index(index), m_actionId(actionId) {}
    RelevantActionItem(const RelevantActionItem& other);
    RelevantActionItem& operator=(const RelevantActionItem& other);
    RelevantActionItem(RelevantActionItem&&) noexcept = default;
    RelevantActionItem& operator=(RelevantActionItem&&) noexcept = default;

    uint32_t Index() const { return m_index; }
    // The content index moved the item (records before it went).
    void SetIndex(uint32_t index) { m_index = index; }
    uint64_t ActionId() const { return m_actionId; }

    // An offer or action request for the action is out to the user.
    bool m_awaitingReply = false;
    // The UI link returned the action request as due.
    bool m_runNow = false;
    TestConstraint m_constraint;
    std::string m_postActionMessageTitle;
    std::string m_postActionMessageText;
    // The user confirmed the group filter, at m_filterTime.
    bool m_filterSatisfied = false;
    Instant m_filterTime;

    // The cached group headers; null when none are cached.
    const ActionGroupHeaderSet* GroupHeaders() const { return m_groupHeaders.get(); }
    ActionGroupHeaderSet* GroupHeaders() { return m_groupHeaders.get(); }
    void SetGroupHeaders(std::unique_ptr<ActionGroupHeaderSet> headers) { m_groupHeaders = std::move(headers); }

private:
    uint32_t m_index;
    uint64_t m_actionId;
    std::unique_ptr<ActionGroupHeaderSet> m_groupHeaders;
};
