/*
 * Carries out the commands queued by the dialogs, changing the pending actions in ClientUIState
 * and reporting to the agent. Commands name actions by ID, and the index is looked up when the
 * command runs, because the list may have changed since the click. A take-all spans several
 * commands: takingAll and takeAllPosition hold its place while a confirmation is open. Paths that
 * finish an action enable the request dialog again; those that open a further dialog leave that to
 * the command which closes it.
 */
#include "notifyui/dispatch/UICommands.h"

#include <cstdint>
#include <memory>

#include "foundation/time/TimeObject.h"
#include "notifyui/commands/UICommandQueue.h"
#include "notifyui/dialogs/ActionDetailsDialog.h"
#include "notifyui/dialogs/ActionRequestDialog.h"
#include "notifyui/dialogs/ConfirmationRequestDialog.h"
#include "notifyui/dispatch/SendToClient.h"
#include "notifyui/frame/ClientUIState.h"
#include "uilink/messages/ActionTaken.h"
#include "uilink/messages/RemindInterval.h"
#include "uilink/messages/RemindTime.h"

namespace {

constexpr int64_t cMicrosecondsPerMinute = 60 * TimeInterval::cMicrosecondsPerSecond;

// The index of the first pending action with the ID; the list's size when none.
size_t FindAction(uint64_t id) {
    const std::vector<ActionRequest>& actions = ClientUIState::The().actions;
    size_t index = 0;
    while (index < actions.size() && actions[index].m_id != id) ++index;
    return index;
}

void SendActionTakenMessage(uint64_t id, bool cancel) {
    ActionTaken taken;
    taken.m_isCancel = cancel;
    taken.m_isOffer = false;
    taken.m_id = id;
    SendToClient(taken);
}

// Walks on from the take-all position: the first action that needs a
// confirmation shows it and the walk waits there; with none left, every
// pending action is taken.
void ContinueTakeAll() {
    // Example: with actions A, B, C where just B has a pre-action message, the walk passes A,
    // shows B's confirmation and stops with the position at 2. ConfirmOK resumes at C, reaches the
    // end and takes all three. Nothing is sent before that, so a ConfirmCancel leaves the whole
    // list pending.
    ClientUIState& state = ClientUIState::The();
    while (state.takeAllPosition < state.actions.size()) {
        // The position moves on before the confirmation is shown; otherwise ConfirmOK would ask
        // about the same action again.
        const size_t index = state.takeAllPosition++;
        if (ShowConfirmationIfRequired(state.actions[index])) {
            state.takingAll = true;
            return;
        }
    }
    state.takingAll = false;
    TakeAllPendingActions();
}

// With minutes above 0 the dialog is put off from now and the minutes become the new interval: 10
// gives now plus 600 seconds. With 0 the offset is zero, so the moment is m_until, scaled from
// seconds, and the interval sent is zero.
void Snooze(const UICommand& command) {
    ClientUIState& state = ClientUIState::The();
    if (state.actions.empty()) return;
    // Widened before multiplying: 36 minutes are already 2,160,000,000 microseconds, more than 32
    // signed bits hold.
    const TimeInterval offset(int64_t{command.m_minutes} * cMicrosecondsPerMinute);
    const Instant moment = command.m_minutes > 0
                               ? Instant::Now() + offset
                               : Instant(int64_t{command.m_until} * TimeInterval::cMicrosecondsPerSecond) + offset;
    SendRemindTime(moment);
    SendRemindInterval(offset);
}

void TakeOne(uint64_t id) {
    const size_t index = FindAction(id);
    // The action may have been removed since the click; the request dialog must still be enabled
    // again.
    if (index == ClientUIState::The().actions.size()) return EnableActionRequestDialog();
    // Nothing is sent yet: ConfirmOK or ConfirmCancel for this dialog finishes the matter and
    // enables the request dialog.
    if (!ClientUIState::The().actions[index].m_preActionMessage.IsNull()) return ShowConfirmationRequestDialog(id);
    SendActionTaken(index, false);
    EnableActionRequestDialog();
}

void SendIfPending(uint64_t id, bool cancel) {
    const size_t index = FindAction(id);
    if (index < ClientUIState::The().actions.size()) SendActionTaken(index, cancel);
}

// One confirmation dialog serves both cases, and takingAll tells them apart: resume the walk, or
// take this one action if it is still pending.
void Confirmed(uint64_t id) {
    ClientUIState& state = ClientUIState::The();
    if (state.takingAll) return ContinueTakeAll();
    SendIfPending(id, false);
    EnableActionRequestDialog();
}

void Carry(const UICommand& command) {
    ClientUIState& state = ClientUIState::The();
    switch (command.m_type) {
    case UICommandType::TakeAllActions:
        // A new take-all starts from the front, whatever position an earlier, cancelled walk left
        // behind.
        state.takingAll = false;
        state.takeAllPosition = 0;
        return ContinueTakeAll();
    case UICommandType::ShowDetails:
        return ShowActionDetailsDialog(command.m_actionID);
    case UICommandType::DetailsClosed:
    case UICommandType::QuietNoticeClosed:
        return EnableActionRequestDialog();
    case UICommandType::CancelAction:
        SendIfPending(command.m_actionID, true);
        return EnableActionRequestDialog();
    case UICommandType::TakeAction:
        return TakeOne(command.m_actionID);
    case UICommandType::SnoozeActions:
        return Snooze(command);
    case UICommandType::ConfirmOK:
        return Confirmed(command.m_actionID);
    case UICommandType::ConfirmCancel:
        state.takingAll = false;
        return EnableActionRequestDialog();
    case UICommandType::OpenRequestDialog:
        return ShowActionRequestDialog(false, state.remindInterval);
    }
}

}  // namespace

// The queue is read once per pass, so a command queued while these run waits for the next one.
void ProcessMessagesFromUI() {
    UICommandQueue::Commands commands;
    try {
        ClientUIState::The().uiCommandQ.ReadMessages(commands);
    } catch (...) {
        return;  // nothing was taken; the next pass tries again
    }
    for (const std::unique_ptr<UICommand>& command : commands) {
        try {
            Carry(*command);
        } catch (...) {
            // The command is dropped; the ones behind it still run.
        }
    }
}

// The index must be below the list's size. Sending comes before removal, so an action whose
// message cannot be made stays pending.
void SendActionTaken(size_t index, bool cancel) {
    ClientUIState& state = ClientUIState::The();
    SendActionTakenMessage(state.actions[index].m_id, cancel);
    state.RemoveActionAt(index);
    UpdateActionRequestDialog();
}

void TakeAllPendingActions() {
    ClientUIState& state = ClientUIState::The();
    for (const ActionRequest& action : state.actions) SendActionTakenMessage(action.m_id, false);
    state.actions.clear();
    state.takeAllPosition = 0;
    UpdateActionRequestDialog();
    EnableActionRequestDialog();
}

bool ShowConfirmationIfRequired(const ActionRequest& action) {
    if (action.m_preActionMessage.IsNull()) return false;
    ShowConfirmationRequestDialog(action.m_id);
    return true;
}

// The postponement takes effect locally before the message is built, so it holds even if sending
// throws.
void SendRemindTime(Instant moment) {
    ClientUIState::The().postponedTo = moment;
    RemindTime message;
    message.m_time = TimeObject(moment, TimeZone(0));
    SendToClient(message);
}

void SendRemindInterval(TimeInterval interval) {
    ClientUIState::The().remindInterval = interval;
    RemindInterval message;
    message.m_interval = interval;
    SendToClient(message);
}
