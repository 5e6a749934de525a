// ActionSummary: the sentence that tells the user what an action, or a set
// of actions, asks of them: save work first, a restart or shutdown, and by
// when (within a time, now, or automatically in a time). The sentences are
// translation keys, looked up once, when the first summary is made:
// translations must be in force before that. Main thread; the tables are
// built without a lock.
#pragma once

#include <cstdint>
#include <set>

#include "foundation/text/AutoUString.h"
#include "foundation/time/Instant.h"
#include "notifyui/text/ActionRequestStore.h"
#include "uilink/messages/ActionRequest.h"

// A deadline closer than this is "near": it must be run now.
constexpr TimeInterval cNearDeadline = TimeInterval::Seconds(300);

// One action; throws the composition's errors for a faulty translation. The
// first form reads Instant::Now.
AutoUString<UTF8> ActionSummary(const ActionRequest& request);
AutoUString<UTF8> ActionSummary(const ActionRequest& request, Instant now);
// The actions of ids, fetched from the store (NoSuchActionRequestID for an
// id it lacks), worded for the selected actions or, allPending, for all the
// pending ones; the empty text when nothing is to be said.
AutoUString<UTF8> ActionSummary(const std::set<uint64_t>& ids, const ActionRequestStore& store, bool allPending);
AutoUString<UTF8> ActionSummary(const std::set<uint64_t>& ids, const ActionRequestStore& store, bool allPending,
                                Instant now);
