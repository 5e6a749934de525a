/*
 * Keeps the latest copy of each request in a map by id and adjusts forced deadlines on the way in,
 * so that lookups return the adjusted copy.
 */
#include "notifyui/text/ActionRequestStore.h"

void ActionRequestStore::UpdateActions(const std::vector<ActionRequest>& requests) {
    UpdateActions(requests, Instant::Now());
}

void ActionRequestStore::UpdateActions(const std::vector<ActionRequest>& requests, Instant now) {
    const Instant limit = now + cLeastForcedDelay;
    for (const ActionRequest& request : requests) {
        ActionRequest& entry = m_actions[request.m_id];
        entry = request;
        if (!entry.m_forceRun) continue;
        const NullOr<Instant> deadline = entry.Deadline();
        // Strictly less: with now at 12:00 the limit is 12:05, so a forced deadline of 12:03
        // becomes 12:05, while 12:05 or later stays as sent.
        if (deadline.IsNull() || !(deadline.Value() < limit)) continue;
        entry.m_deadline = TimeObject(limit, TimeZone(0));
    }
}

bool ActionRequestStore::HasAction(uint64_t id) const { return m_actions.count(id) != 0; }

const ActionRequest& ActionRequestStore::GetAction(uint64_t id) const {
    const auto found = m_actions.find(id);
    if (found == m_actions.end()) throw NoSuchActionRequestID();
    return found->second;
}

void ActionRequestStore::RemoveAction(uint64_t id) {
    if (m_actions.erase(id) == 0) throw NoSuchActionRequestID();
}
