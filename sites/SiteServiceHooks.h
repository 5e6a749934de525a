// SiteServiceHooks: what the sites layer asks of the action manager, the
// report manager, the registration and subscription code and the user
// interface above it, as one process-wide table of function pointers.
// Until agent start-up fills the table (InstallSiteHooks in
// agent/hooks/SiteHooks.h) every entry answers "nothing there": no action site,
// no running action, nobody to notify, no site added. Main thread only, like
// the gather and the site list (checked in debug builds); tests restore it
// with a HookOverride<SiteServiceHooks>.
#pragma once

#include <cstdint>

#include "foundation/hooks/HookTable.h"
#include "foundation/strings/FileLocation.h"

class Site;

struct SiteServiceHooks {
    // The master action site the action manager holds, or null.
    const Site* (*ActionSite)();
    // The action manager holds the site (null: none) as master action site.
    void (*SetActionSite)(const Site* site);
    // The running action came from an action site.
    bool (*AnyActionSiteIsOriginSite)();
    // The running action came from this site.
    bool (*IsActionOriginSite)(const Site& site);
    // When the running action's content item belongs to site: true, with
    // its content file and its id.
    bool (*ActionOfInterest)(const Site& site, FileLocation& file, uint64_t& actionId);
    // Ends the running action.
    void (*StopActiveAction)();
    // The running action asks for a gather once it ends.
    void (*GatherAfterAction)();
    // The action manager looks for high-priority actions at its next pass.
    void (*ScanForHighPriorityActions)();
    // The action and report managers learn that a merge found the action's
    // item gone.
    void (*NotifyActionDeleted)(unsigned long long actionId, const Site& site);
    // The report manager learns that the site goes.
    void (*NotifySiteDeleted)(const Site& site);
    // The registration server asks for directory requests in the old form.
    bool (*ServerNeedsBrokenUrls)();
    // Subscribes the custom site of that name from the action site's
    // masthead; null when none is added.
    Site* (*AddCustomSite)(const FileLocation& actionMasthead, const char* name);
    // Subscribes the operator site of that name and sequence number from the
    // action site's masthead; null when none is added.
    Site* (*AddOperatorSite)(const FileLocation& actionMasthead, const char* name, uint32_t sequenceNumber);
    // The next number of the random query of the site's directory requests
    // (by default 0).
    uint32_t (*RandomNumber)(const Site& site);
    // A transfer's progress (false: stop it) and its stop test.
    bool (*ProgressSetRangeOnce)(unsigned long bytes);
    bool (*ProgressStopped)();

    // The hook table's thread rule, defaults and process-wide instance
    // (foundation/hooks/HookTable.h).
    static constexpr HookThreads cThreads = HookThreads::cMainThreadOnly;
    static const SiteServiceHooks cDefaults;
    static SiteServiceHooks& The() { return HookTable<SiteServiceHooks>::The(); }
    static const SiteServiceHooks& Defaults() { return cDefaults; }
};
