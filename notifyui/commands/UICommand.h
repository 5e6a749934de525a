// UICommand: what a dialog (or the hidden window) asks the one-second pass
// to do: the command's type, the action concerned and, for a snooze, the
// chosen minutes and the earliest deadline. Held by an owning pointer while
// queued; main thread.
#pragma once

#include <cstdint>

// The numbers are those the queue carries; a type above OpenRequestDialog
// is ignored by the pass.
enum class UICommandType : uint32_t {
    TakeAllActions = 0,
    ShowDetails = 1,
    DetailsClosed = 2,
    CancelAction = 3,
    TakeAction = 4,
    SnoozeActions = 5,
    ConfirmOK = 6,
    ConfirmCancel = 7,
    QuietNoticeClosed = 8,
    OpenRequestDialog = 9,
};

class UICommand {
public:
    UICommand(UICommandType type, uint64_t actionID, int32_t minutes, uint32_t until)
        : m_type(type), m_actionID(actionID), m_minutes(minutes), m_until(until) {}
    virtual ~UICommand() = default;

    UICommandType m_type;
    uint64_t m_actionID;  // 0 when none
    // Snooze: positive, minutes from now; 0 or negative, minutes before the
    // earliest deadline.
    int32_t m_minutes;
    // Snooze: the earliest deadline in whole seconds since 1970 (UTC).
    uint32_t m_until;
};
