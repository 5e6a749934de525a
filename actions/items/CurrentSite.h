// CurrentSite: a scope guard over the site registry's current site (the site
// whose content relevance evaluation reads, SiteMapHolder::CurrentSite). It
// makes the site registered under a URL current for the guard's lifetime and
// puts the one that was current back when it ends, however the scope ends.
// Guards nest. Main thread only, like the registry.
#pragma once

#include "foundation/bytes/ConstData.h"

class SiteMap;

class CurrentSite {
public:
    // Remembers the current site and makes the one registered under the URL
    // text current; no site at all when none is (an empty or malformed text
    // names none). Throws std::bad_alloc.
    explicit CurrentSite(ConstData siteURL);
    ~CurrentSite();
    CurrentSite(const CurrentSite&) = delete;
    CurrentSite& operator=(const CurrentSite&) = delete;

private:
    const SiteMap* m_previous;
};
