// The dialogs' bodies until their widgets are built: each keeps the state
// its callers can ask about (shown, enabled) and shows nothing. This
// library is the program's only; the tests link a recording double in its
// place.
#include "notifyui/dialogs/ActionDetailsDialog.h"
#include "notifyui/dialogs/ActionRequestDialog.h"
#include "notifyui/dialogs/ConfirmationRequestDialog.h"
#include "notifyui/dialogs/MessageDialog.h"
#include "notifyui/dialogs/QuietModeDialog.h"

namespace {

bool requestShown = false;
bool requestEnabled = true;

}  // namespace

void ShowActionRequestDialog(bool, TimeInterval) { requestShown = true; }
bool IsActionRequestDialogShown() { return requestShown; }
void HideActionRequestDialog() { requestShown = false; }
void UpdateActionRequestDialog() {}
void DisableActionRequestDialog() { requestEnabled = false; }
void EnableActionRequestDialog() { requestEnabled = true; }
bool IsActionRequestDialogEnabled() { return requestEnabled; }

void ShowActionDetailsDialog(uint64_t) {}
void HideActionDetailsDialog() {}
void UpdateActionDetailsDialog() {}

void ShowConfirmationRequestDialog(uint64_t) {}
void HideConfirmationRequestDialog() {}
void UpdateConfirmationRequestDialog() {}

void ShowMessageDialog(const MessageRequest&) {}
void RemoveMessageDialog(uint64_t) {}
void RemoveTimedoutMessageDialogs() {}

void ShowQuietModeDialog(const Instant&, const Instant&) {}
void RemoveQuietModeDialog() {}
