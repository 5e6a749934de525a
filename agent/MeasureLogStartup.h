// MeasureLogStartup: the agent's one measure logger and the start-up and
// setting-change steps of the service loop that switch it: the logger is
// made on "measure.log", "measure.tmp" and "measure.tim" of the global
// directory with the 300-second time-stamp interval, over the process-wide
// process table, and attached to that table only while application-usage
// logging is on (the engine's usage questions read it through the table).
// Main thread only.
#pragma once

class ClientMeasureLogger;
class ProcessTable;

// The process-wide logger, made on first use (the storage layout must be
// set); never destroyed, so the agent's shutdown calls Shutdown itself.
// Throws what StoragePath::GetGlobalLocation throws.
ClientMeasureLogger& TheClientMeasureLogger();

// At start-up, for the agent's logger and table (TheClientMeasureLogger,
// ProcessTable::TheProcessTable). On: recording starts, the end of the previous run is
// recorded from "measure.tim" (a missing or unreadable one means no earlier
// run is known, and start-up goes on) and the logger is attached. Off: the
// logger stops and the log is emptied; nothing is attached. Write errors of
// the log pass on (the file layer's FileIOError kinds).
void StartMeasureLog(ClientMeasureLogger& logger, ProcessTable& table, bool usageLoggingOn);

// The setting changed while the loop runs: on starts afresh with an empty
// log and attaches; off stops (recording the end of every running
// application), empties the log and detaches.
void SwitchMeasureLog(ClientMeasureLogger& logger, ProcessTable& table, bool usageLoggingOn);
