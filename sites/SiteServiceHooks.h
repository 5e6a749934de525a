// SiteServiceHooks: what the sites layer asks of the action manager, the
// report manager, the registration and subscription code and the user
// interface above it, as one process-wide table of function pointers.
// Until agent start-up fills the table (InstallSiteHooks in
// agent/SiteHooks.h) every entry answers "nothing there": no action site,
// no running action, nobody to notify, no site added. Change the table only
// on the main thread while no gather runs; tests restore it with a
// SiteServiceHooksOverride.
#pragma once

#include <cstdint>

#include "foundation/strings/FileLocation.h"

class Site;

struct SiteServiceHooks {
    // The master action site the action manager holds, or null.
    const Site* (*actionSite)();
    // The action manager holds the site (null: none) as master action site.
    void (*setActionSite)(const Site* site);
    // The running action came from an action site.
    bool (*anyActionSiteIsOriginSite)();
    // The running action came from this site.
    bool (*isActionOriginSite)(const Site& site);
    // When the running action's content item belongs to site: true, with
    // its content file and its id.
    bool (*actionOfInterest)(const Site& site, FileLocation& file, uint64_t& actionId);
    // Ends the running action.
    void (*stopActiveAction)();
    // The running action asks for a gather once it ends.
    void (*gatherAfterAction)();
    // The action manager looks for high-priority actions at its next pass.
    void (*scanForHighPriorityActions)();
    // The action and report managers learn that a merge found the action's
    // item gone.
    void (*notifyActionDeleted)(unsigned long long actionId, const Site& site);
    // The report manager learns that the site goes.
    void (*notifySiteDeleted)(const Site& site);
    // The registration server asks for directory requests in the old form.
    bool (*serverNeedsBrokenUrls)();
    // Subscribes the custom site of that name from the action site's
    // masthead; null when none is added.
    Site* (*addCustomSite)(const FileLocation& actionMasthead, const char* name);
    // Subscribes the operator site of that name and sequence number from the
    // action site's masthead; null when none is added.
    Site* (*addOperatorSite)(const FileLocation& actionMasthead, const char* name, uint32_t sequenceNumber);
    // The next number of the random query of the site's directory requests
    // (by default 0).
    uint32_t (*randomNumber)(const Site& site);
    // A transfer's progress (false: stop it) and its stop test.
    bool (*progressSetRangeOnce)(unsigned long bytes);
    bool (*progressStopped)();

    // The table the sites layer calls.
    static SiteServiceHooks& The();
    // The table with every default entry.
    static const SiteServiceHooks& Defaults();
};

// Scope guard for tests: remembers the whole table and puts it back.
class SiteServiceHooksOverride {
public:
    SiteServiceHooksOverride() : m_saved(SiteServiceHooks::The()) {}
    ~SiteServiceHooksOverride() { SiteServiceHooks::The() = m_saved; }
    SiteServiceHooksOverride(const SiteServiceHooksOverride&) = delete;
    SiteServiceHooksOverride& operator=(const SiteServiceHooksOverride&) = delete;
    SiteServiceHooks& Hooks() { return SiteServiceHooks::The(); }

private:
    SiteServiceHooks m_saved;
};
