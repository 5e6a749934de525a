// The end of an evaluation pass in the service loop: the report the
// remembered command asks for (a report of changes, or after a ForceRefresh
// a full one), evaluation restarted slowly, and the settings that are read
// again once per pass (realtime and proxy controls, the change watcher, the
// time zone, usage logging). Main thread only.
#pragma once

struct ServiceLoopState;

// Runs the end of the pass; false when a stop is requested afterwards.
// Passes on what the report manager and the measure log throw.
bool EndEvaluationPass(ServiceLoopState& state);
