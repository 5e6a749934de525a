// ActionCommandHooks: what the action commands ask of agent control and of
// reporting, which lie above the actions: the action-command slot the
// service loop dispatches (notify client), setting the system clock from the
// server's time (set clock), the archive reader (extract), an archive at
// once (archive now), the report manager's unsubscribe
// fragment, the operator sites' resolution and subscribing a site from a
// masthead (the setting, administration and site commands). One process-wide table of function pointers; agent
// start-up fills it in (InstallActionCommandHooks, agent/hooks/ActionCommandHooks.h).
// Until then nothing is queued, the clock is never set (false), no archive
// can be extracted (NoArchiveReader), no archive is made (a refusal
// text), the report and the operator sites are left alone and no masthead
// makes a site (null). Filled on the main thread before the service loop and read there
// afterwards; a test that replaces entries puts them back with a
// HookOverride<ActionCommandHooks>. The column update the setting commands
// ask for is evaluation's (EvaluationHooks::ForceColumnUpdate).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/errors/DebuggableException.h"
#include "foundation/hooks/HookTable.h"
#include "foundation/strings/FileLocation.h"
#include "runtime/control/ControlCommand.h"

class Site;

// Thrown by the extraction of a process whose start-up installed no archive reader.
ZIV_EXCEPTION_CLASS(NoArchiveReader, DebuggableException);

struct ActionCommandHooks {
    // Stores the client command with its two arguments in the action-command
    // slot, for the service loop to dispatch next.
    void (*SetActionCommand)(ClientCommandID command, uint32_t argument1, uint32_t argument2);
    // Sets the system clock from the server's time as last seen; whether it was set.
    bool (*SyncToServerTime)();
    // Extracts the archive file's records into the destination folder,
    // without a length bound; throws what the archive reader throws.
    void (*ExtractArchive)(const FileLocation& archive, const FileLocation& destination);
    // Builds and submits an archive for the computer now: "" when it did,
    // else the text of the refusal or failure.
    std::string (*ArchiveNow)(uint64_t computerId);
    // Writes the unsubscribe report fragment for the site, before it goes.
    void (*UnsubscribeSite)(const Site* site);
    // Brings the operator sites in line with the administrator settings.
    void (*ResolveOperatorSites)();
    // The site subscribed or found from the masthead file; null when the
    // masthead gives none. Throws what reading the masthead throws.
    Site* (*AddSiteFromMasthead)(const FileLocation& masthead);

    // The hook table's thread rule, defaults and process-wide instance
    // (foundation/hooks/HookTable.h).
    static constexpr HookThreads cThreads = HookThreads::cMainThreadOnly;
    static const ActionCommandHooks cDefaults;
    static ActionCommandHooks& The() { return HookTable<ActionCommandHooks>::The(); }
    static const ActionCommandHooks& Defaults() { return cDefaults; }
};
