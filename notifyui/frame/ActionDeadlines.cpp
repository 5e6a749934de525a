/*
 * Walks the pending actions once, taking those whose forced deadline has passed and noting whether
 * the dialog's display has to change. The dialog is updated once at the end, however many actions
 * were affected.
 */
#include "notifyui/frame/ActionDeadlines.h"

#include "notifyui/dialogs/ActionRequestDialog.h"
#include "notifyui/dispatch/SendToClient.h"
#include "notifyui/frame/ClientUIState.h"
#include "uilink/messages/ActionTaken.h"

namespace {

// How long before a forced deadline the dialog is refreshed every second.
constexpr TimeInterval cDeadlineSoon = TimeInterval::Seconds(5 * 60);

}  // namespace

void CheckActionDeadlines() { CheckActionDeadlines(Instant::Now()); }

void CheckActionDeadlines(Instant now) {
    ClientUIState& state = ClientUIState::The();
    if (state.inQuietMode) return;
    const Instant soon = now + cDeadlineSoon;
    bool changed = false;
    size_t index = 0;
    while (index < state.actions.size()) {
        const ActionRequest& action = state.actions[index];
        const NullOr<Instant> deadline = action.Deadline();
        if (!action.m_forceRun || deadline.IsNull()) {
            ++index;
            continue;
        }
        // A deadline equal to now has not passed yet; it falls under the refresh below. At 11:56
        // soon is 12:01, so a 12:00 deadline refreshes the dialog.
        if (deadline.Value() < now) {
            ActionTaken taken;
            taken.m_id = action.m_id;
            SendToClient(taken);
            // This ends the life of the reference action. The next entry moves into this index, so
            // the index stays put.
            state.RemoveActionAt(index);
            changed = true;
            continue;
        }
        if (deadline.Value() < soon) changed = true;
        ++index;
    }
    if (changed) UpdateActionRequestDialog();
}
