// The bodies of the dialogs whose widgets are not built yet: each shows
// nothing.
#include "notifyui/dialogs/ActionDetailsDialog.h"
#include "notifyui/dialogs/ConfirmationRequestDialog.h"
#include "notifyui/dialogs/MessageDialog.h"
#include "notifyui/dialogs/QuietModeDialog.h"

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
