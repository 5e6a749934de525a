// ActionAnswerHandler: what the action manager does with the user's answers
// that the UI link hands back (ActionManager::OfferAnswered and the others):
// an answered offer or action request updates the listed entry (its
// awaiting-reply mark, the due request's run-now mark, the group filter) and
// the item's action-state block (the UI error code 225, cancelled 219 or for
// a restart 221, the accepted and handled flags), records an accepted
// restart request in the manager's restart record, and marks the action's
// result analysis; the reminder settings go to the global options and a
// chosen run-at time to the item's block.
//
// A short-lived view of the manager; it owns nothing. Main thread only, from
// the UI link's dispatcher inside ActionManager::DoWork. An answer for an
// action that is no longer listed (or, for a run-at time, no longer in the
// content index) is dropped without error, except a restart request, whose
// item is then looked up in the whole content index. Reading or writing the
// item's notation throws MessageFileError, which passes (the dispatcher then
// drops the record).
#pragma once

#include <cstdint>
#include <string>

#include "actions/lifecycle/ActionUIContent.h"
#include "foundation/time/TimeInterval.h"
#include "foundation/time/TimeObject.h"

class ActionRunner;

class ActionAnswerHandler {
public:
    explicit ActionAnswerHandler(ActionRunner& manager) : m_manager(manager) {}

    // The user answered an offer; error is the UI's error code (0: none).
    // An error stores code 225 with the code's low byte in the block; an
    // acceptance sets the accepted-offer and handled flags and takes back a
    // set code (a cancelled offer changes nothing). The result analysis is
    // marked in every case.
    void OfferAnswered(const ActionOfferContent& offer, bool cancelled, bool accepted, uint32_t error);
    // The user answered an action request (request.commandType 0) or a
    // restart or shutdown request (31, 32). taken: accepted; unattended:
    // the request fell due without an answer (the entry runs at the next
    // scan). In this order: an error stores 225; a cancellation asks for a
    // report and stores 219 (clearing an offer's accepted flag) or, for a
    // restart request, 221 with the item's restart marks cleared; an
    // acceptance sets the handled flag and records the restart (unless a
    // restart is recorded already), or confirms the group filter at the
    // manager's clock, or lets the action run (the user-allowed flag).
    void ActionRequestAnswered(const ActionRequestContent& request, bool cancelled, bool taken, bool unattended,
                               uint32_t error);
    // The postponed-action reminder time, stored in the global options.
    void RemindTimeChosen(const TimeObject& time);
    // The reminder interval in whole seconds (cut to what the option holds).
    void RemindIntervalChosen(TimeInterval interval);
    // The run-at time of the action item with the id (listed or not).
    void RunAtTimeChosen(uint64_t actionId, const TimeObject& runAt);

private:
    // The first complete leaf action or group leader of an action site with
    // the id, in content-index order, relevant or not; false when none.
    static bool FindInWholeIndex(uint64_t actionId, uint32_t& index);

    ActionRunner& m_manager;
};
