// The service loop: the second half of ClientMain. One cycle drives every
// manager in a fixed order (console user, quiet window, upload settings,
// archives, the compliance interface, IP changes, registration, client
// reset, command polling, gathering, one evaluation slice, the end of an
// evaluation pass, reports, actions) and then dispatches one command from the
// action-command slot, the UDP listener or command polling. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/strings/Stringy.h"
#include "foundation/time/Instant.h"
#include "runtime/control/ControlCommand.h"
#include "transport/http/AuthenticationHandler.h"

class ClientMeasureLogger;
class UploadManager;

// What start-up makes for the loop and shutdown releases.
struct ServiceLoopState {
    AuthenticationHandler auth;
    ClientMeasureLogger* logger = nullptr;  // the agent's measure logger, not owned
    std::unique_ptr<UploadManager> uploadManager;
    Stringy parentRelay;
    bool changeWatcherOn = false;
    bool appLoggingOn = false;
    bool needRelaySelect = false;
    // The command remembered for the end of the evaluation pass.
    ControlCommand lastCommand;
    // When the agent last became unregistered (the start of ClientMain at first).
    Instant unregisteredSince;
};

// Runs cycles until a stop is requested (stop reasons 4, 5 and 6 are set
// here). An exception of the gathering, evaluation, report and action steps
// is an event message and the cycle goes on; one from any other step passes
// on to ClientMain, which turns it into stop reason 7.
void RunServiceLoop(ServiceLoopState& state);

// Whether gathering may run: always when registered; while unregistered only
// when run control allows it and the relay-selection inhibit time has passed
// since unregisteredSince.
bool CanGatherNow(const Instant& unregisteredSince);
// Waits on the main thread through the daily quiet window when now is in it.
void EnforceQuietWindow();
// Reads the upload manager's four client settings and applies them when it
// is enabled.
void ApplyUploadManagerSettings(UploadManager& uploadManager);
// Starts a process-table sampling pass (start sets the mark that enables it).
void UpdateClientProcessTable(bool start);
