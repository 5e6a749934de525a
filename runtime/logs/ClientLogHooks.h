// ClientLogHooks: how the client log learns what an entry about a site or a
// content item says: the site's name and decoded URL for the "At" line, and
// an item's subject, id and site. Sites and items live above the log, so it
// asks through this one process-wide table, which agent start-up fills in
// (InstallClientLogHooks, agent/hooks/ClientLogHooks.h).
//
// Until then a site has an empty name and no URL, and an item has no
// subject, id 0 and no site, so its entry reaches only the event-message
// file. Main thread only, as the log; entries are replaced at start-up or by
// a test, which puts the table back with a HookOverride<ClientLogHooks>.
#pragma once

#include <cstdint>

#include "foundation/hooks/HookTable.h"
#include "foundation/strings/Stringy.h"

class Site;
class MessageLocation;

// What an entry about a content item tells of it.
struct LoggedItem {
    uint64_t id = 0;
    // Empty when the item has none.
    Stringy subject;
    // Null when the item's site is not known; an opaque handle for SiteName
    // and SiteUrl, valid while the entry is written.
    const Site* site = nullptr;
};

struct ClientLogHooks {
    // The site's name, as its entries' "At" lines show it.
    const Stringy& (*SiteName)(const Site& site);
    // The site's URL with its %XX escapes decoded; empty when it has none.
    const Stringy& (*SiteUrl)(const Site& site);
    // The subject, id and site of a content item; throws what reading the
    // item's message throws.
    LoggedItem (*DescribeItem)(const MessageLocation& item);

    // The hook table's thread rule, defaults and process-wide instance
    // (foundation/hooks/HookTable.h).
    static constexpr HookThreads cThreads = HookThreads::cMainThreadOnly;
    static const ClientLogHooks cDefaults;
    static ClientLogHooks& The() { return HookTable<ClientLogHooks>::The(); }
    static const ClientLogHooks& Defaults() { return cDefaults; }
};
