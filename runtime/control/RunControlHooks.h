// RunControlHooks: what run control asks of the parts of the agent above it:
// the UI link's command and listener queues, the selected relay, the action
// site's version, the gather manager's judgement of a gather command, the
// running evaluation, command polling, the sites with unsaved changes, and
// the managers that act at once when the agent reconnects. Run control sits
// below all of them, so it reaches them through this one process-wide table,
// which agent start-up fills in (InstallRunControlHooks, agent/hooks/RunControlHooks.h).
//
// Until then every entry does nothing or answers "nothing there": no command
// arrives, no action site, no site would gather, no site has changes, the
// selected relay is the empty entry and stays so. Main thread only; entries
// are replaced at start-up or by a test, which puts the table back with a
// HookOverride<RunControlHooks>.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/hooks/HookTable.h"
#include "foundation/languages/ManyVersion.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"
#include "runtime/control/ClientWOLForwardingParameters.h"
#include "runtime/control/ControlCommand.h"
#include "runtime/network/HostSelectorEntry.h"

class AuthenticationHandler;

// One site with unsaved changes as run control saves it: its name and the
// call that saves it, which throws what the site's save throws.
using ChangedSiteVisit = std::function<void(const Stringy& name, const std::function<void()>& save)>;

struct RunControlHooks {
    // ---- the UI link ----
    // Takes the next command off the I/O manager's command queue (writing
    // the listener's queued log lines on the way); false when none waits.
    bool (*ReadCommand)(ControlCommand& command);
    // Queues the UDP listener's configuration for the I/O manager.
    void (*ConfigureListener)(bool listen, uint16_t port, const ClientWOLForwardingParameters& parameters);

    // ---- commands ----
    // A DownloadPing for the action with this id.
    void (*DownloadPinged)(uint64_t actionId);
    // The action site's version and many-part version (valid until the
    // action site changes); false when there is no action site.
    bool (*ActionSiteVersion)(uint32_t& version, ConstManyVersionRef& manyVersion);
    // Whether a GatherHash (or, with multiVersion, GatherHashMV) command
    // would gather; found tells whether a site with that URL checksum exists.
    bool (*WouldGatherMatchingSites)(bool& found, uint32_t version, bool multiVersion, uint32_t urlChecksum);
    // A command became pending: the running evaluation's too-soon timer is
    // reset so that it checks for the command at once.
    void (*ResetEvaluationTooSoonTimer)();
    // A command became pending: command polling does not deliver it again.
    void (*CommandArrived)(const ControlCommand& command);

    // ---- the selected relay ----
    const HostSelectorEntry& (*SelectedRelay)();
    void (*SetSelectedRelay)(const HostSelectorEntry& entry);
    // Whether the relay may still be used for the site directory.
    bool (*IsValidRelay)(const FileLocation& location, const HostSelectorEntry& entry);

    // ---- sites and connections ----
    // Offers every site with unsaved changes to visit, in the site list's order.
    void (*ForEachChangedSite)(const ChangedSiteVisit& visit);
    // The agent is connected again: relay selection, command polling,
    // gathering, reporting and the pending downloads act now.
    void (*Reconnected)(AuthenticationHandler& auth);

    // The hook table's thread rule, defaults and process-wide instance
    // (foundation/hooks/HookTable.h).
    static constexpr HookThreads cThreads = HookThreads::cMainThreadOnly;
    static const RunControlHooks cDefaults;
    static RunControlHooks& The() { return HookTable<RunControlHooks>::The(); }
    static const RunControlHooks& Defaults() { return cDefaults; }
};
