// RelaySelector: the process-wide relay selection, which decides through
// which relay the agent talks to the server, and the selected relay itself
// (one process-wide HostSelectorEntry, empty until a selection or run
// control sets it). So far the selector holds its retry-now flag. Main
// thread only.
#pragma once

#include "foundation/strings/FileLocation.h"
#include "runtime/network/HostSelectorEntry.h"

class ClientMeasureLogger;
class URL;

class RelaySelector {
public:
    // Built on first use, destroyed at process exit.
    static RelaySelector& The();

    // When set, the next DoWork runs a relay selection and registration
    // attempt without waiting for its retry timer, and clears the flag.
    void SetRetryNow() { m_retryNow = true; }
    bool RetryNow() const { return m_retryNow; }
    void ClearRetryNow() { m_retryNow = false; }

    // SKELETON (replaced by the relay selection work): starts a selection
    // run for the action site at siteUrl, kept in siteDirectory; with
    // useSavedRelay the relay selected last time is tried first.
    void Initialize(const URL& siteUrl, const FileLocation& siteDirectory, bool useSavedRelay);
    // SKELETON: one selection step; true when a registration succeeded.
    // finished: the run is over (or the step failed with an exception).
    bool DoWork(bool& finished, ClientMeasureLogger& logger);
    // SKELETON: back to no selection run; after a failed step and at a
    // client reset.
    void Uninitialize();

private:
    RelaySelector() = default;

    bool m_retryNow = false;
};

// The selected relay entry.
const HostSelectorEntry& SelectedHostSelectorEntry();
// Replaces the selected relay entry.
void SetSelectedHostSelectorEntry(const HostSelectorEntry& entry);
// Whether the selected relay may still be used for the site directory; on
// this platform always true.
bool IsValidRelay(const FileLocation& location, const HostSelectorEntry& entry);
