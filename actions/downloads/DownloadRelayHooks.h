// DownloadRelayHooks: what the download pending list asks before it asks the
// relay: whether the relay holds an action's files now (the availability
// query of agent control, which lies above the actions and also stores the
// chosen source in the action's configuration), and whether the client
// download manager has a free job slot (the manager itself by default; tests
// choose the answer). One process-wide table of function pointers; agent
// start-up fills in the relay query (InstallDownloadRelayHooks,
// agent/hooks/DownloadRelayHooks.h). Until then the files are never available, so
// nothing is fetched.
// Filled on the main thread before the service loop and read there
// afterwards; a test that replaces entries puts them back with a
// HookOverride<DownloadRelayHooks>.
#pragma once

#include <cstdint>

#include "foundation/hooks/HookTable.h"

class DownloadConfiguration;

struct DownloadRelayHooks {
    // Whether the action's files can be fetched now; the chosen source goes
    // into configuration. Its failures pass to the caller.
    bool (*DownloadsAvailable)(uint64_t actionId, DownloadConfiguration& configuration);
    // Whether a regular download job could start now; by default the
    // client download manager's answer.
    bool (*DownloadJobOpen)();

    // The hook table's thread rule, defaults and process-wide instance
    // (foundation/hooks/HookTable.h).
    static constexpr HookThreads cThreads = HookThreads::cMainThreadOnly;
    static const DownloadRelayHooks cDefaults;
    static DownloadRelayHooks& The() { return HookTable<DownloadRelayHooks>::The(); }
    static const DownloadRelayHooks& Defaults() { return cDefaults; }
    // The default job-slot answer is the real manager's: start-up leaves it.
    using RealDefaults = HookEntries<&DownloadRelayHooks::DownloadJobOpen>;
};
