// ActionCommandHooks: what the action commands ask of agent control and of
// the archive manager, which lie above the actions: the action-command slot
// the service loop dispatches (notify client), setting the system clock from
// the server's time (set clock) and an archive at once (archive now). One
// process-wide table of function pointers; agent start-up fills it in
// (InstallActionCommandHooks, agent/ActionCommandHooks.h). Until then nothing
// is queued, the clock is never set (false) and no archive is made (a
// refusal text). Filled on the main thread before the service loop and read
// there afterwards; a test that replaces entries puts them back with an
// ActionCommandHooksOverride.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/control/ControlCommand.h"

struct ActionCommandHooks {
    // Stores the client command with its two arguments in the action-command
    // slot, for the service loop to dispatch next.
    void (*SetActionCommand)(ClientCommandID command, uint32_t argument1, uint32_t argument2);
    // Sets the system clock from the server's time as last seen; whether it was set.
    bool (*SyncToServerTime)();
    // Builds and submits an archive for the computer now: "" when it did,
    // else the text of the refusal or failure.
    std::string (*ArchiveNow)(uint64_t computerId);

    // The table the commands call; modifiable by start-up and tests.
    static ActionCommandHooks& The();
    // The table of a process whose start-up has filled nothing in.
    static const ActionCommandHooks& Defaults();
};

// Scope guard for tests: remembers the whole table and puts it back when it
// goes, so hooks a test installed cannot leak into the next one.
class ActionCommandHooksOverride {
public:
    ActionCommandHooksOverride() : m_saved(ActionCommandHooks::The()) {}
    ~ActionCommandHooksOverride() { ActionCommandHooks::The() = m_saved; }
    ActionCommandHooksOverride(const ActionCommandHooksOverride&) = delete;
    ActionCommandHooksOverride& operator=(const ActionCommandHooksOverride&) = delete;

    ActionCommandHooks& Hooks() { return ActionCommandHooks::The(); }

private:
    ActionCommandHooks m_saved;
};
