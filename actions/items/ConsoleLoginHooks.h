// ConsoleLoginHooks: how the action constraints learn whether a user is
// logged in, or a user display runs, on the console or in a remote session,
// which only the UI link above the actions knows.
// One process-wide table of function pointers; agent start-up fills it in
// (InstallConsoleLoginHooks, agent/ConsoleLoginHooks.h). Until then every
// entry answers false: no login and no display anywhere. Filled on the main thread before the
// service loop and read there afterwards; a test that replaces the entries
// puts them back with a ConsoleLoginHooksOverride.
#pragma once

struct ConsoleLoginHooks {
    // Whether a user is logged in on the console (a local login).
    bool (*ExistsUILocalLogin)();
    // Whether a user is logged in through a remote console session.
    bool (*ExistsUIRemoteLogin)();
    // Whether a user display (the notification program's session) runs on
    // the console, or in a remote console session.
    bool (*ExistsUILocalDisplay)();
    bool (*ExistsUIRemoteDisplay)();

    // The table the constraints call; modifiable by start-up and tests.
    static ConsoleLoginHooks& The();
    // The table of a process whose start-up has filled nothing in.
    static const ConsoleLoginHooks& Defaults();
};

// Scope guard for tests: remembers the whole table and puts it back when it
// goes, so the login states a test chose cannot leak into the next one.
class ConsoleLoginHooksOverride {
public:
    ConsoleLoginHooksOverride() : m_saved(ConsoleLoginHooks::The()) {}
    ~ConsoleLoginHooksOverride() { ConsoleLoginHooks::The() = m_saved; }
    ConsoleLoginHooksOverride(const ConsoleLoginHooksOverride&) = delete;
    ConsoleLoginHooksOverride& operator=(const ConsoleLoginHooksOverride&) = delete;

    ConsoleLoginHooks& Hooks() { return ConsoleLoginHooks::The(); }

private:
    ConsoleLoginHooks m_saved;
};
