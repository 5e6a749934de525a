// ConsoleLoginHooks: how the action constraints learn whether a user is
// logged in, or a user display runs, on the console or in a remote session,
// which only the UI link above the actions knows.
// One process-wide table of function pointers; agent start-up fills it in
// (InstallConsoleLoginHooks, agent/hooks/ConsoleLoginHooks.h). Until then every
// entry answers false: no login and no display anywhere. Filled on the main thread before the
// service loop and read there afterwards; a test that replaces the entries
// puts them back with a HookOverride<ConsoleLoginHooks>.
#pragma once

#include "foundation/hooks/HookTable.h"

struct ConsoleLoginHooks {
    // Whether a user is logged in on the console (a local login).
    bool (*ExistsUILocalLogin)();
    // Whether a user is logged in through a remote console session.
    bool (*ExistsUIRemoteLogin)();
    // Whether a user display (the notification program's session) runs on
    // the console, or in a remote console session.
    bool (*ExistsUILocalDisplay)();
    bool (*ExistsUIRemoteDisplay)();

    // The hook table's thread rule, defaults and process-wide instance
    // (foundation/hooks/HookTable.h).
    static constexpr HookThreads cThreads = HookThreads::cMainThreadOnly;
    static const ConsoleLoginHooks cDefaults;
    static ConsoleLoginHooks& The() { return HookTable<ConsoleLoginHooks>::The(); }
    static const ConsoleLoginHooks& Defaults() { return cDefaults; }
};
