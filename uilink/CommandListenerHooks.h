// CommandListenerHooks: how the I/O manager builds its one UDP command
// listener, which lives with the agent's commands above the UI link. One
// process-wide table of function pointers; agent start-up fills it in
// (InstallCommandListenerHooks, agent/hooks/CommandListenerHooks.h) before
// the I/O manager starts. Until then no listener is made and the I/O
// manager runs without one. Read on the I/O manager's thread, so the table
// is not main-thread-only; a test that replaces the entry puts it back with
// a HookOverride<CommandListenerHooks>.
#pragma once

#include <memory>

#include "foundation/hooks/HookTable.h"
#include "uilink/UDPCommandListener.h"

class IOMan;

struct CommandListenerHooks {
    // The listener for the I/O manager, which passes the commands and log
    // lines it receives to that manager; null: none. Throws nothing.
    std::unique_ptr<UDPCommandListener> (*MakeCommandListener)(IOMan& manager);

    // The hook table's thread rule, defaults and process-wide instance
    // (foundation/hooks/HookTable.h).
    static constexpr HookThreads cThreads = HookThreads::cAnyThread;
    static const CommandListenerHooks cDefaults;
    static CommandListenerHooks& The() { return HookTable<CommandListenerHooks>::The(); }
    static const CommandListenerHooks& Defaults() { return cDefaults; }
};
