// SiteNamingHooks: what the storage layout asks when it names a new site's
// directory (StoragePath::CreateSiteNameFromMasthead): the site registry's
// registered names, and the text of a masthead URL. Both live above storage,
// so it asks through this one process-wide table, which agent start-up fills
// in (InstallSiteNamingHooks, agent/hooks/SiteNamingHooks.h).
//
// Until then no site is registered and a URL has no text (a name made from
// it alone is "Unnamed"). Main thread only, as StoragePath; entries are
// replaced at start-up or by a test, which puts the table back with a
// HookOverride<SiteNamingHooks>.
#pragma once

#include "foundation/bytes/ConstData.h"
#include "foundation/hooks/HookTable.h"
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

    // The hook table's thread rule, defaults and process-wide instance
    // (foundation/hooks/HookTable.h).
    static constexpr HookThreads cThreads = HookThreads::cMainThreadOnly;
    static const SiteNamingHooks cDefaults;
    static SiteNamingHooks& The() { return HookTable<SiteNamingHooks>::The(); }
    static const SiteNamingHooks& Defaults() { return cDefaults; }
};
