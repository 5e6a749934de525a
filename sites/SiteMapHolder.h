// The registry of subscribed sites: one SiteMap record per site, kept in a
// singly linked list, and the look-ups by masthead URL and by site name that
// the rest of the agent asks without loading sites. Class-wide state; main
// thread only, unlocked. Record pointers handed out stay valid until the
// record is removed.
#pragma once

#include <cstdint>

#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"
#include "formats/url/URL.h"

// One registered site: its directory, its name and its masthead URL.
class SiteMap {
public:
    SiteMap(const FileLocation& directory, const Stringy& name, const URL& locator);

    const FileLocation& Directory() const { return m_directory; }
    const Stringy& Name() const { return m_name; }
    const URL& SiteLocator() const { return m_locator; }

private:
    friend class SiteMapHolder;

    SiteMap* m_next = nullptr;
    FileLocation m_directory;
    Stringy m_name;
    URL m_locator;
};

class SiteMapHolder {
public:
    SiteMapHolder() = delete;

    // The first record whose URL is not empty and equals the given one (URL
    // equality); null when none. An empty URL finds nothing.
    static const SiteMap* SearchForSiteLocator(const URL& locator);
    // The first record whose name equals the given one ignoring ASCII case
    // (Stringy::CompareNoCase); null when none.
    static const SiteMap* SearchForSiteName(const Stringy& name);

    // Takes ownership of the record and inserts it before the first record
    // whose name is greater (byte order, case-sensitive).
    static void AddSiteMapToList(SiteMap* record);
    // Removes and frees every record.
    static void ReleaseAll();
};
