// The agent's wiring of run control (runtime/control/RunControlHooks.h) to
// the managers above it: the UI link's queues, the relay selection, the
// action and gather managers, the running evaluation, command polling, the
// site list and reporting. Called once at start-up on the main thread,
// before the service loop runs; tests that want run control to reach the
// real managers call it in their set-up (under a HookOverride<RunControlHooks>).
#pragma once

// Fills RunControlHooks::The() with the real managers.
void InstallRunControlHooks();
