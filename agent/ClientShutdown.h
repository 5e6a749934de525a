// The end of ClientMain and the client reset: the orderly release of the
// content state, the revocation store's save, the fatal-error handler and
// the reset that empties the agent's content and re-creates the action site
// from its masthead while the process keeps running. Main thread.
#pragma once

class ClientMeasureLogger;

// Stops the running action, saves changed sites and releases the content
// index, the pools and the site registry, and the single-instance lock.
void Uninitialize();
// The end-of-run work of the process-wide objects, which are never destroyed:
// after the last release step of every way out (the log closed), in the
// order they did it as statics destroyed at exit. The registration manager
// stores its clock shift and sends "RegistrationManager destructor", then the
// report manager sends "ReportManager destructor"; each only when it was
// made. A failed store is written to the client log, never passed on.
void FinishRun();
// Stores the revocation store; failures are counted and logged, never passed on.
void SaveRevocations();
// Adds one to the 32-bit global-option counter name and logs "name:detail".
void CountRevocationError(const char* name, const char* detail);
// The client reset (hard when a hard reset is pending): the running action
// stopped, every site deleted, the agent unregistered with the report
// numbers at 1, and the action site made again from the installed
// masthead; a hard reset also forgets the selected relay and the four relay
// settings. Background evaluation is held meanwhile and runs again however
// the reset ends. True when an action site exists afterwards.
bool ResetClient(ClientMeasureLogger& logger);
