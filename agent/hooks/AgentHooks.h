// InstallAgentHooks: start-up's one call that wires every lower layer's hook
// table to the real managers above it (run control, the client log, the
// storage layout's site names, evaluation, sites, the site loader's
// masthead reader, the action constraints' console logins, the action
// commands and the download pending list's relay query). Main thread,
// once, before any thread that uses a hook starts; calling it again changes
// nothing.
// Programs and benchmarks that run the real managers call it first.
#pragma once

void InstallAgentHooks();
