// ActionRequestStore: copies of pending action requests by action id, for
// the summary texts to look actions up. A request that must run (ForceRun)
// and whose deadline is less than five minutes away, or passed, is stored
// with the deadline now + 5 minutes (zone offset 0), so the user always gets
// that long; the caller's list is not changed. A local object of the main
// thread; not copied, no lock.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "foundation/errors/DebuggableException.h"
#include "foundation/time/Instant.h"
#include "uilink/messages/ActionRequest.h"

// An id the store does not hold.
ZIV_EXCEPTION_CLASS(NoSuchActionRequestID, DebuggableException);

class ActionRequestStore {
public:
    // The least time a forced action's user is given.
    static constexpr TimeInterval cLeastForcedDelay = TimeInterval::Seconds(300);

    ActionRequestStore() = default;
    ActionRequestStore(const ActionRequestStore&) = delete;
    ActionRequestStore& operator=(const ActionRequestStore&) = delete;

    // Stores a copy of each request in order (a later one of the same id
    // wins), moving near forced deadlines as above; ids not in requests stay.
    // The first form reads Instant::Now once.
    void UpdateActions(const std::vector<ActionRequest>& requests);
    void UpdateActions(const std::vector<ActionRequest>& requests, Instant now);

    bool HasAction(uint64_t id) const;
    // Valid until the entry is replaced or removed; NoSuchActionRequestID.
    const ActionRequest& GetAction(uint64_t id) const;
    // NoSuchActionRequestID; the store is then unchanged.
    void RemoveAction(uint64_t id);

private:
    std::map<uint64_t, ActionRequest> m_actions;
};
