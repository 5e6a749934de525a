// The end of ClientMain and the client reset: the orderly release of the
// content state, the revocation store's save, the fatal-error handler and
// the reset that empties the agent's content and re-creates the action site
// from its masthead while the process keeps running. Main thread.
#pragma once

class ClientMeasureLogger;

// Stops the running action, saves changed sites and releases the content
// index, the pools and the site registry.
void Uninitialize();
// Stores the revocation store; failures are counted and logged, never passed on.
void SaveRevocations();
// Adds one to the 32-bit global-option counter name and logs "name:detail".
void CountRevocationError(const char* name, const char* detail);
// The client reset (hard when a hard reset is pending); true when an action
// site exists afterwards.
bool ResetClient(ClientMeasureLogger& logger);
