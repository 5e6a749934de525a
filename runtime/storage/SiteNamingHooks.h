// SiteNamingHooks: what the storage layout asks when it names a new site's
// directory (StoragePath::CreateSiteNameFromMasthead): the site registry's
// registered names, and the text of a masthead URL. Both live above storage,
// so it asks through this one process-wide table, which agent start-up fills
// in (InstallSiteNamingHooks, agent/SiteNamingHooks.h).
//
// Until then no site is registered and a URL has no text (a name made from
// it alone is "Unnamed"). Main thread only, as StoragePath; entries are
// replaced at start-up or by a test, which puts the table back with a
// SiteNamingHooksOverride.
#pragma once

#include "foundation/bytes/ConstData.h"
#include "foundation/strings/Stringy.h"

class URL;

struct SiteNamingHooks {
    // The registered name of the site with this masthead URL; false and
    // name untouched when no registered site has it.
    bool (*RegisteredNameOf)(const URL& mastheadUrl, Stringy& name);
    // True when a registered site has this name.
    bool (*IsRegisteredName)(const Stringy& name);
    // The URL's text with its fragment; valid while the URL is.
    ConstData (*UrlText)(const URL& mastheadUrl);

    // The table StoragePath calls; modifiable at start-up and by tests.
    static SiteNamingHooks& The();
    // The table of a process whose start-up has not filled anything in.
    static const SiteNamingHooks& Defaults();
};

// Scope guard for tests: remembers the whole table and puts it back when it
// goes, so hooks a test installed cannot leak into the next one.
class SiteNamingHooksOverride {
public:
    SiteNamingHooksOverride() : m_saved(SiteNamingHooks::The()) {}
    ~SiteNamingHooksOverride() { SiteNamingHooks::The() = m_saved; }
    SiteNamingHooksOverride(const SiteNamingHooksOverride&) = delete;
    SiteNamingHooksOverride& operator=(const SiteNamingHooksOverride&) = delete;

    SiteNamingHooks& Hooks() { return SiteNamingHooks::The(); }

private:
    SiteNamingHooks m_saved;
};
