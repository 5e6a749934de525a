// The recording double of the dialogs, linked into the notifyui tests and
// the message fuzz target in place of the dialog library: each entry point
// appends one line to DialogRecord() ("ShowConfirmationRequestDialog 7"),
// and the request dialog's shown and enabled flags behave as the real
// dialog's do. ResetDialogRecord empties the record and hides the dialog.
// One thread.
#pragma once

#include <string>
#include <vector>

std::vector<std::string>& DialogRecord();
void ResetDialogRecord();
