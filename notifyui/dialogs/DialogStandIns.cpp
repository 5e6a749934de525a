// The request dialog's body until its widgets are built: it keeps the state
// its callers can ask about (shown, enabled) and shows nothing. This
// library is the program's only; the tests link a recording double in its
// place.
#include "notifyui/dialogs/ActionRequestDialog.h"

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
