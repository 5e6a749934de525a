// Site: one subscribed content site in memory, on the process-wide list
// Site::list in ascending name order. So far it holds what run control, the
// client log and the gather and action managers read of a site: its name,
// its URL text, whether it is an action site, the version it was gathered
// at, its changed flag and non-timer gather flag, and its data file. The
// list and every site belong to the main thread; nothing is locked.
#pragma once

#include <cstdint>

#include "foundation/time/Instant.h"
#include "foundation/languages/ManyVersion.h"
#include "foundation/strings/Stringy.h"

class Site {
public:
    // The first site; each links to the next (Next()).
    static Site* list;

    // Stores the name, the URL text (with fragment) and the kind, version 0
    // with every part 0, start date now, changed set; inserts the site before
    // the first one whose name is greater (byte order). Creates nothing on disk.
    Site(const Stringy& name, const Stringy& urlText, bool actionSite = false);
    // Unlinks the site; its files stay.
    ~Site();
    Site(const Site&) = delete;
    Site& operator=(const Site&) = delete;

    Site* Next() const { return m_next; }
    // The directory name; may be empty.
    const Stringy& Name() const { return m_name; }
    // The URL text with its fragment, as the relay announced it.
    const Stringy& UrlText() const { return m_urlText; }
    // The URL text with every %XX escape decoded (empty for an empty URL);
    // computed on first use and kept.
    const Stringy& SiteLocatorDecoded() const;
    bool IsAnyActionSite() const { return m_actionSite; }

    uint32_t GetVersion() const { return m_version; }
    ConstManyVersionRef GetManyVersion() const { return m_manyVersion; }
    // Stores the version and the parts (the rest of the 128 parts 0); sets changed.
    void SetVersionInfo(uint32_t version, ConstManyVersionRef parts);

    // The in-memory state differs from the site data file.
    bool Changed() const { return m_changed; }
    void SetChanged() { m_changed = true; }

    // A gather is due that does not wait for the site's retry timer.
    bool NonTimerGather() const { return m_nonTimerGather; }
    void SetNonTimerGather(bool due) { m_nonTimerGather = due; }

    // Writes the site data file "SiteData" in the site's "__Local" directory
    // (making the site's directories when missing) through "SiteTemp" and a
    // rename, then clears the changed flag. Throws the file layer's
    // exceptions (FileIOError and its kinds), and FormatError for a text too
    // long for its record; the changed flag then stays set and "SiteData"
    // as it was. The storage root must be set (UnsetStorageLocation).
    void Save();

private:
    Site* m_next = nullptr;
    Stringy m_name;
    Stringy m_urlText;
    bool m_actionSite;
    uint32_t m_version = 0;
    ManyVersionOfSize<ManyVersion::fixedSize> m_manyVersion{};
    Instant m_startDate;
    mutable Stringy m_decodedLocator;
    bool m_nonTimerGather = false;
    bool m_changed = true;
};
