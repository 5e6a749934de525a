// RelaySelector: the process-wide relay selection, which decides through
// which relay the agent talks to the server, one step per DoWork on the
// main thread, and the selected relay itself (one process-wide
// HostSelectorEntry, empty until a selection or run control sets it).
// A run first checks whether this computer is the root server or runs a
// relay of its own (probing it at most three times), may re-use the relay
// selected last time, and otherwise hands the search to
// InnerRelaySelector. A relay counts as selected only when a registration
// through it succeeds; each candidate gets the configured number of
// attempts, paced by the retry timer. Between steps the selector keeps its
// state so that the caller can sleep and call again.
//
// DoWork catches every exception of a step (logging it and ending the run);
// the other operations throw only std::bad_alloc.
#pragma once

#include <cstdint>

#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"
#include "foundation/time/RetryTimer.h"
#include "runtime/network/HostSelectorEntry.h"

class ClientMeasureLogger;
class URL;

class RelaySelector {
public:
    enum State : uint32_t {
        cNotStarted = 0,
        cRootServer = 1,
        cLocalRelay = 2,
        cSavedRelay = 3,
        cStartSearch = 4,
        cSearching = 5,
        cFinished = 6,
    };
    static constexpr uint32_t cMaximumProbes = 3;

    // Built on first use, never destroyed (ProcessWide).
    static RelaySelector& The();

    // When set (run control's connection event), the next DoWork runs
    // without waiting for its retry timer, and clears the flag; a forced step
    // that fails leaves the retry count and timer as they were.
    void SetRetryNow() { m_force = true; }
    bool RetryNow() const { return m_force; }
    void ClearRetryNow() { m_force = false; }

    // Starts a selection run for the action site at siteUrl, kept in
    // siteDirectory (which holds "Relays.dat"); with useSavedRelay the relay
    // selected last time is tried before a search.
    void Initialize(const URL& siteUrl, const FileLocation& siteDirectory, bool useSavedRelay);
    // One selection step when due; true when a registration succeeded.
    // finished: the run is over (state 6), or the step failed with an
    // exception (then the selector is back to state 0).
    bool DoWork(bool& finished, ClientMeasureLogger& logger);
    // Back to no selection run (state 0), the search reset; after a failed
    // step and at a client reset.
    void Uninitialize();

    uint32_t State() const { return m_state; }
    uint32_t ProbeCount() const { return m_probeCount; }
    uint32_t RetriesLeft() const { return m_retriesLeft; }
    const RetryTimer& RetryTimerOfAttempts() const { return m_retryTimer; }

    // Tests: the randomness of the two timers (null: the system's); their
    // clock is the process's. Takes effect at the next Initialize.
    static void SetRetrySourceForTesting(const RetrySource* source);

private:
    RelaySelector();
    template <typename> friend class ProcessWide;

    void ResetRegistrationRetries();
    bool TimeToRetry() const;
    bool RelaySelect(bool retry, bool& attempted, ClientMeasureLogger& logger);
    bool DoRootServer(bool& relayRefused, ClientMeasureLogger& logger);
    bool DoRelayProbe(bool& probed, bool& attempted, bool& relayRefused, ClientMeasureLogger& logger);
    bool ProbeLocalRelay();

    uint32_t m_state = cNotStarted;
    Stringy m_siteUrl;
    FileLocation m_siteDirectory;
    bool m_useSavedRelay = false;
    bool m_rootServer = false;
    bool m_relayService = false;
    bool m_localRelayDownloads = false;
    bool m_localRelayControl = false;
    bool m_localRelayResponded = false;
    RetryTimer m_probeTimer;
    uint32_t m_probeCount = 0;
    uint32_t m_retriesLeft = 1;
    RetryTimer m_retryTimer;
    bool m_force = false;
};

// The selected relay entry.
const HostSelectorEntry& SelectedHostSelectorEntry();
// Replaces the selected relay entry.
void SetSelectedHostSelectorEntry(const HostSelectorEntry& entry);
// Whether the selected relay may still be used for the site directory; on
// this platform always true.
bool IsValidRelay(const FileLocation& location, const HostSelectorEntry& entry);
