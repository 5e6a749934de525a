// The registry of subscribed sites: one SiteMap record per site, in a singly
// linked list ordered by order key and then name, filled at start-up from the
// site data files of the data directory (FindAll) before any Site exists,
// then kept in step by every Site. It answers which site directory belongs
// to a URL and which URL to a name without loading sites. Class-wide state;
// main thread only, unlocked. Record pointers handed out stay valid until
// the record is removed; holders compare Instance() to notice removals.
#pragma once

#include <cstdint>

#include "foundation/languages/ManyVersion.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"
#include "foundation/time/Instant.h"
#include "formats/url/URL.h"
#include "sites/SiteDataFile.h"
#include "sites/SiteSchedule.h"
#include "sites/SiteType.h"

// One registered site. Its fields are handed to the relevance engine in this
// order, so they are not rearranged.
class SiteMap {
public:
    SiteMap(const FileLocation& directory, const Stringy& name, const URL& locator, const SiteType& type = {},
            unsigned long orderKey = 0, const Instant& startDate = {}, const Instant& lastGather = {},
            ScheduleOption option = 0, unsigned long siteVersion = 0, ConstManyVersionRef manyVersion = {},
            unsigned long publisherRepeat = SiteSchedule::cDefaultRepeatSeconds,
            unsigned long userRepeat = SiteSchedule::cDefaultRepeatSeconds);
    SiteMap(const SiteMap&) = delete;
    SiteMap& operator=(const SiteMap&) = delete;

    SiteMap* Next() const { return m_next; }
    const FileLocation& Directory() const { return m_directory; }
    const Stringy& Name() const { return m_name; }
    const URL& SiteLocator() const { return m_locator; }
    const SiteType& GetSiteType() const { return m_type; }
    uint32_t OrderKey() const { return m_orderKey; }
    Instant StartDate() const { return m_startDate; }
    Instant LastGather() const { return m_lastGather; }
    ScheduleOption GetScheduleOption() const { return m_option; }
    uint32_t SiteVersion() const { return m_siteVersion; }
    ConstManyVersionRef ManyVersion() const { return m_manyVersion; }
    uint32_t PublisherRepeat() const { return m_publisherRepeat; }
    uint32_t UserRepeat() const { return m_userRepeat; }
    // The URL with its %XX escapes decoded.
    const Stringy& SiteLocatorDecoded() const;
    // Replaces the URL and decodes it again.
    void SetSiteLocator(const URL& locator);

private:
    friend class SiteMapHolder;

    SiteMap* m_next = nullptr;
    FileLocation m_directory;
    Stringy m_name;
    URL m_locator;
    SiteType m_type;
    uint32_t m_orderKey;
    Instant m_startDate;
    Instant m_lastGather;
    ScheduleOption m_option;
    uint32_t m_siteVersion;
    ManyVersionOfSize<ManyVersion::fixedSize> m_manyVersion{};
    uint32_t m_publisherRepeat;
    uint32_t m_userRepeat;
    mutable Stringy m_decodedLocator;
};

class SiteMapHolder {
public:
    SiteMapHolder() = delete;

    using FoundCallback = void (*)(const URL& locator, const Stringy& name);
    using FailedCallback = void (*)(const Stringy& name, const URL& locator);

    // Rebuilds the registry from the site directories of the data directory
    // (reserved names such as "__Global" are never sites). Of two
    // directories naming one URL the later last gather wins (the first met
    // on a tie); with deleteStale the loser's directory is deleted. A
    // directory whose "SiteData" is malformed or missing is reported to
    // onFailed and, with deleteStale, deleted; one whose read failed on a
    // system error (EIO, EMFILE, ENOSPC, ...) is logged and kept, unregistered,
    // for the next pass. True when every candidate held a readable file.
    static bool FindAll(bool deleteStale, FoundCallback onFound = nullptr, FailedCallback onFailed = nullptr);

    // The result of reading one site data file's leading fields.
    enum class ReadResult { cRead, cMalformed, cSystemError };
    // Reads the leading fields of the named site's "SiteData" (through the
    // many-part version text). locator is set as soon as it was read.
    // std::bad_alloc passes on.
    static ReadResult ReadSiteDataFile(const Stringy& name, SiteDataFile::LeadingFields& fields);
    // The stored form's interface: false when the file cannot be read or is
    // not a site data file of a known version.
    static bool GetSiteLocatorFromSiteDataFile(const Stringy& name, URL& locator, SiteType& type,
                                               unsigned long& orderKey, Instant& startDate, Instant& lastGather,
                                               ScheduleOption& option, unsigned long& siteVersion,
                                               ManyVersionOfSize<ManyVersion::fixedSize>& manyVersion,
                                               unsigned long& publisherRepeat, unsigned long& userRepeat);

    // The existing record when one of that name (ASCII case ignored) has an
    // equal URL and type (unchanged); otherwise a record of that name is
    // removed first and a new one built and inserted.
    static const SiteMap* SiteAdded(const FileLocation& directory, const Stringy& name, const URL& locator,
                                    const SiteType& type, unsigned long orderKey, const Instant& startDate,
                                    const Instant& lastGather, ScheduleOption option, unsigned long siteVersion,
                                    ConstManyVersionRef manyVersion, unsigned long publisherRepeat,
                                    unsigned long userRepeat);
    // Removes the record of that name, if any.
    static void SiteDeleted(const Stringy& name);
    // Setters of one named record; a name without a record does nothing.
    static void SetGatherState(const Stringy& name, const Instant& lastGather, unsigned long siteVersion,
                               ConstManyVersionRef manyVersion);
    static void SetStartDate(const Stringy& name, const Instant& startDate);
    static void SetPublisherRepeat(const Stringy& name, unsigned long seconds);
    static void SetUserRepeat(const Stringy& name, unsigned long seconds);
    static void SetScheduleOption(const Stringy& name, ScheduleOption option);
    // The record found by the old URL takes the new one.
    static void SetSiteLocator(const URL& oldLocator, const URL& newLocator);

    // The first record whose URL is not empty and equals the given one (URL
    // equality); null when none. An empty URL finds nothing.
    static const SiteMap* SearchForSiteLocator(const URL& locator);
    // The first record whose name equals the given one ignoring ASCII case.
    static const SiteMap* SearchForSiteName(const Stringy& name);
    static SiteMap* InternalSearchForSiteLocator(const URL& locator);
    static SiteMap* InternalSearchForSiteName(const Stringy& name);

    // Takes ownership and inserts before the first record whose order key is
    // greater, or equal with a greater name (byte order, case-sensitive).
    static void AddSiteMapToList(SiteMap* record);
    // Unlinks and frees the record.
    static void DeleteSiteMapFromList(SiteMap* record);
    // Removes and frees every record.
    static void ReleaseAll();

    // The first record, the record being evaluated, and the change counter
    // (advanced by every insertion and removal).
    static const SiteMap* First();
    static const SiteMap* CurrentSite();
    static void SetCurrentSite(const SiteMap* record);
    static uint32_t Instance();
};
