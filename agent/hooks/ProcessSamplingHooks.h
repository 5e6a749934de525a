// The agent's wiring of evaluation's process-table sampling hook: before a
// relevance substitution evaluates, the process table is sampled as the
// service loop samples it (UpdateClientProcessTable), so nothing is sampled
// until start-up has enabled sampling. Called once at start-up
// (InstallAgentHooks). Main thread only.
#pragma once

void InstallProcessSamplingHooks();
