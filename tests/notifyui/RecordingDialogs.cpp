/*
 * Replaces the dialogs' entry points with functions that append a line to one process-wide list
 * instead of opening windows, so a test can compare the exact order of calls. Two flags beside the
 * list hold the request dialog's state: show and hide set one, enable and disable the other. The
 * queries return the flags and record nothing, so asking for the state leaves the list as it was.
 */
#include "RecordingDialogs.h"

#include <cstdint>

#include "foundation/time/Instant.h"
#include "notifyui/dialogs/ActionDetailsDialog.h"
#include "notifyui/dialogs/ActionRequestDialog.h"
#include "notifyui/dialogs/ConfirmationRequestDialog.h"
#include "notifyui/dialogs/MessageDialog.h"
#include "notifyui/dialogs/QuietModeDialog.h"
#include "uilink/messages/MessageRequest.h"

namespace {

// The flags are independent: showing the dialog again does not lift a disable, which takes
// EnableActionRequestDialog or a reset.
bool requestShown = false;
bool requestEnabled = true;

void Record(const std::string& line) { DialogRecord().push_back(line); }

}  // namespace

std::vector<std::string>& DialogRecord() {
    static std::vector<std::string> record;
    return record;
}

void ResetDialogRecord() {
    DialogRecord().clear();
    requestShown = false;
    requestEnabled = true;
}

// The bool is left out of the line, and the interval is written in whole seconds: five minutes
// gives "ShowActionRequestDialog 300".
void ShowActionRequestDialog(bool, TimeInterval remindInterval) {
    Record("ShowActionRequestDialog " + std::to_string(remindInterval.WholeSeconds()));
    requestShown = true;
}
bool IsActionRequestDialogShown() { return requestShown; }
void HideActionRequestDialog() {
    Record("HideActionRequestDialog");
    requestShown = false;
}
void UpdateActionRequestDialog() { Record("UpdateActionRequestDialog"); }
void DisableActionRequestDialog() {
    Record("DisableActionRequestDialog");
    requestEnabled = false;
}
void EnableActionRequestDialog() {
    Record("EnableActionRequestDialog");
    requestEnabled = true;
}
bool IsActionRequestDialogEnabled() { return requestEnabled; }

void ShowActionDetailsDialog(uint64_t id) { Record("ShowActionDetailsDialog " + std::to_string(id)); }
void HideActionDetailsDialog() { Record("HideActionDetailsDialog"); }
void UpdateActionDetailsDialog() { Record("UpdateActionDetailsDialog"); }

void ShowConfirmationRequestDialog(uint64_t id) { Record("ShowConfirmationRequestDialog " + std::to_string(id)); }
void HideConfirmationRequestDialog() { Record("HideConfirmationRequestDialog"); }
void UpdateConfirmationRequestDialog() { Record("UpdateConfirmationRequestDialog"); }

void ShowMessageDialog(const MessageRequest& request) { Record("ShowMessageDialog " + std::to_string(request.m_id)); }
void RemoveMessageDialog(uint64_t id) { Record("RemoveMessageDialog " + std::to_string(id)); }
void RemoveTimedoutMessageDialogs() { Record("RemoveTimedoutMessageDialogs"); }

// Instant(0) and Instant(3600000000) are recorded as "ShowQuietModeDialog 0 3600".
void ShowQuietModeDialog(const Instant& start, const Instant& end) {
    Record("ShowQuietModeDialog " + std::to_string(start.WholeSeconds()) + " " + std::to_string(end.WholeSeconds()));
}
void RemoveQuietModeDialog() { Record("RemoveQuietModeDialog"); }
