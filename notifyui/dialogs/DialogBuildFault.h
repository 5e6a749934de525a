// A test seam of the dialog builders: every builder calls
// CheckDialogBuildFault with its name at the start of its work, and a test
// that forces a fault for that name (DialogBuildFaultScope) makes the
// builder fail there as a real failure would, so the failure path (the
// error report to the agent and the program's end) runs for real. Nothing
// is forced outside tests. Main thread.
#pragma once

#include <string>

#include "foundation/errors/DebuggableException.h"

// Raised by CheckDialogBuildFault for the dialog a test named.
ZIV_EXCEPTION_CLASS(ForcedDialogBuildFault, DebuggableException);

// Throws ForcedDialogBuildFault when a fault is forced for dialogName.
void CheckDialogBuildFault(const char* dialogName);

// Forces a fault for the dialog name ("ActionRequestDialog") while it lives
// and restores the previous one. For tests.
class DialogBuildFaultScope {
public:
    explicit DialogBuildFaultScope(std::string dialogName);
    ~DialogBuildFaultScope();
    DialogBuildFaultScope(const DialogBuildFaultScope&) = delete;
    DialogBuildFaultScope& operator=(const DialogBuildFaultScope&) = delete;

private:
    std::string m_saved;
};
