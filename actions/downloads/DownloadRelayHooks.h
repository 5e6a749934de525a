// DownloadRelayHooks: what the download pending list asks before it asks the
// relay: whether the relay holds an action's files now (the availability
// query of agent control, which lies above the actions and also stores the
// chosen source in the action's configuration), and whether the client
// download manager has a free job slot (the manager itself by default; tests
// choose the answer). One process-wide table of function pointers; agent
// start-up fills in the relay query (InstallDownloadRelayHooks,
// agent/DownloadRelayHooks.h). Until then the files are never available, so
// nothing is fetched.
// Filled on the main thread before the service loop and read there
// afterwards; a test that replaces entries puts them back with a
// DownloadRelayHooksOverride.
#pragma once

#include <cstdint>

class DownloadConfiguration;

struct DownloadRelayHooks {
    // Whether the action's files can be fetched now; the chosen source goes
    // into configuration. Its failures pass to the caller.
    bool (*DownloadsAvailable)(uint64_t actionId, DownloadConfiguration& configuration);
    // Whether a regular download job could start now; by default the
    // client download manager's answer.
    bool (*DownloadJobOpen)();

    // The table the pending list calls; modifiable by start-up and tests.
    static DownloadRelayHooks& The();
    // The table of a process whose start-up has filled nothing in.
    static const DownloadRelayHooks& Defaults();
};

// Scope guard for tests: remembers the whole table and puts it back when it
// goes, so hooks a test installed cannot leak into the next one.
class DownloadRelayHooksOverride {
public:
    DownloadRelayHooksOverride() : m_saved(DownloadRelayHooks::The()) {}
    ~DownloadRelayHooksOverride() { DownloadRelayHooks::The() = m_saved; }
    DownloadRelayHooksOverride(const DownloadRelayHooksOverride&) = delete;
    DownloadRelayHooksOverride& operator=(const DownloadRelayHooksOverride&) = delete;

    DownloadRelayHooks& Hooks() { return DownloadRelayHooks::The(); }

private:
    DownloadRelayHooks m_saved;
};
