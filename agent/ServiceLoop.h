// The service loop: the second half of ClientMain. One cycle drives every
// manager in a fixed order (console user, quiet window, upload settings,
// archives, the compliance interface, IP changes, registration, client
// reset, command polling, gathering, one evaluation slice, the end of an
// evaluation pass, reports, actions) and then dispatches one command from the
// action-command slot, the UDP listener or command polling. Main thread only.
//
// The loop's clock and the sleep of the quiet window are the process's
// (Clock::Current()), so tests drive cycles on a simulated clock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "agent/ResidentTrimSchedule.h"
#include "foundation/strings/Stringy.h"
#include "foundation/time/Instant.h"
#include "runtime/control/ControlCommand.h"
#include "transport/http/messages/AuthenticationHandler.h"

class ClientMeasureLogger;
class UploadManager;

// What start-up makes for the loop and shutdown releases, and what the loop
// remembers from one cycle to the next.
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

    // The last refresh of the console user (0: none yet).
    Instant lastConsoleCheck;
    // The IP-change stamp of run control last seen; taken at the first cycle.
    bool ipChangeSeen = false;
    Instant lastIPChange;
    // The selected relay remembered across a registration.
    std::string lastRelayHost;
    uint32_t lastRelayAddress = 0;
    uint16_t lastRelayPort = 0;
    // The last command poll (0: none yet, so the first cycle with polling on polls).
    Instant lastCommandPoll;
    // When the ends of passes give back the code pages no longer run.
    ResidentTrimSchedule residentTrim;
};

// Runs cycles until a stop is requested (stop reasons 4, 5 and 6 are set
// here). An exception of the gathering, evaluation, report and action steps
// is an event message and the cycle goes on; one from any other step passes
// on to ClientMain, which turns it into stop reason 7.
void RunServiceLoop(ServiceLoopState& state);
// One cycle of RunServiceLoop; false when the loop ends (a stop is
// requested or was set by the cycle). Throws what RunServiceLoop passes on.
bool RunServiceCycle(ServiceLoopState& state);

// Whether gathering may run: always when registered; while unregistered only
// when run control allows it and the relay-selection inhibit time has passed
// since unregisteredSince (exactly the inhibit time does not count; a now
// before unregisteredSince, a clock set back, does).
bool CanGatherNow(const Instant& unregisteredSince);
// Reads the upload manager's four client settings and applies them while it
// is paused (the only state in which it takes settings).
void ApplyUploadManagerSettings(UploadManager& uploadManager);
// Starts a process-table sampling pass at the apparent server date, paced by
// the CPU budget, once sampling is enabled (start enables it for good);
// before that nothing is sampled.
void UpdateClientProcessTable(bool start);
