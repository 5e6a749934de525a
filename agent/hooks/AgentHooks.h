// InstallAgentHooks: start-up's one call that wires every lower layer's hook
// table to the real managers above it (run control, the client log, the
// storage layout's site names, evaluation and its process sampling, sites
// and the site loader's masthead reader, the action constraints' console
// logins, the action commands, reports and UI, the download pending list's
// relay query, reporting and the I/O manager's command listener), each
// through the installer beside this file. After it every entry of every
// table differs from its default, except those a table declares real
// (tests/agent/hooks/AgentHooksTest.cpp checks it). Main thread, once,
// before any thread that uses a hook starts; calling it again changes
// nothing.
// Programs and benchmarks that run the real managers call it first.
#pragma once

void InstallAgentHooks();
