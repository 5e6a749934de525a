// Site: one subscribed content site in memory: its name, URL and kind, the
// directories that hold its files, the version it was last gathered at, its
// gather schedule and statistics, and the chain of its content files (owned).
// All sites hang on the process-wide list Site::list, in ascending byte order
// of their names. Each site persists itself in "SiteData" in its "__Local"
// directory (SiteDataFile.h): Save writes it through "SiteTemp", Load reads
// it back at start-up. The list and every site belong to the main thread;
// nothing is locked.
#pragma once

#include <cstdint>

#include "foundation/errors/DebuggableException.h"
#include "foundation/languages/ManyVersion.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"
#include "foundation/time/Instant.h"
#include "foundation/time/TimeInterval.h"
#include "formats/url/URL.h"
#include "sites/SiteSchedule.h"
#include "sites/SiteStatistics.h"
#include "sites/SiteType.h"

class DataWriter;
class FileReader;
class MessageFile;
class SiteMap;
namespace SiteDataFile {
struct LeadingFields;
}

// SiteTag of a URL without '/'.
ZIV_EXCEPTION_CLASS(BadSiteURL, DebuggableException);
// The site's masthead is not relevant on this computer.
ZIV_EXCEPTION_CLASS(MastheadNotRelevant, DebuggableException);

// The masthead type of a site (1 product-family site, 2 action site; 0 none known).
using SiteMastheadType = uint32_t;
// What to do after the site's next gather (bits set by the action shell).
using GatherAfterActionFlags = uint32_t;

// What Load needs of a site's stored masthead.
struct SiteMastheadFacts {
    bool relevant = true;
    URL gatherURL;
    Stringy organization;
    Stringy organizationCommonName;
    SiteMastheadType type = 0;
};

class Site {
public:
    // The first site; each links to the next (Next()).
    static Site* list;

    // The full site: stores name, URL, type and from text with the values of
    // a new site (version 0, schedule {0, 86400, 86400}, statistics starting
    // now, changed set), inserts itself into Site::list, creates its site,
    // local, notation, gather and download directories when missing, and
    // registers with the site registry (SiteMapHolder::SiteAdded, order key
    // 0; a matching record read by FindAll is kept as it is). Throws the file layer's exceptions
    // (BadFileNameError for an empty name, UnsetStorageLocation without a
    // storage root); nothing is listed or registered then.
    Site(const Stringy& name, const URL& locator, const SiteType& type, const Stringy& fromText);
    // A site held in memory only: the name, the URL text and the kind, the
    // values of a new site; creates no directory and registers nothing. For
    // callers that build a site before the storage exists, and for tests.
    Site(const Stringy& name, const Stringy& urlText, bool actionSite = false);
    // Reports its content files to the content index as gone and destroys
    // them, unlinks the site, and removes its notation and download
    // directories; the site directory, content files, masthead and data file
    // stay. Never throws.
    virtual ~Site();
    Site(const Site&) = delete;
    Site& operator=(const Site&) = delete;

    // Null when SiteNameAvailable is false for the name, else a new site.
    static Site* CreateSite(const SiteType& type, const URL& locator, const char* name, const char* fromText);
    // False for a null or empty name and for the name of a listed site
    // (ASCII case ignored).
    static bool SiteNameAvailable(const char* name);
    // The first listed site whose URL equals the given one (URL equality); null if none.
    static Site* FindSite(const URL& locator);
    // The listed site of that name (ASCII case ignored); null if none.
    static Site* FindSiteByName(const Stringy& name);

    // Reads the named site's "SiteData" into a new site. Null when the site's
    // masthead no longer names the stored URL (the site is deleted). Throws
    // FormatError for a file that is not a site data file of a known version
    // or a name already in use, the reader's errors, MastheadNotRelevant,
    // and NoContentIndex for a file that lists content files while no
    // content index is wired in (a system error: see below).
    // A malformed file deletes the site directory and registry record; a
    // system error (SiteDataFile::Failure::cSystemError) and
    // MastheadNotRelevant keep every file and drop only the object and the
    // record, so that the next pass reads the site again.
    static Site* Load(const Stringy& name, const Site* actionSite);

    // Save with the order key of the site's registry record (0 without one).
    // Failures pass on as Save (orderKey) throws them, so that the caller
    // (the run-control save of changed sites) can ask for a full report.
    void Save();
    // Writes "SiteData" in the version 1.1.2 layout through "SiteTemp",
    // flushed and renamed over the old file (FileReplacement), and clears the
    // changed flag. Throws the file layer's exceptions, and FormatError for a
    // text too long for its record; the changed flag then stays set and
    // "SiteData" as it was.
    void Save(unsigned long orderKey);
    // Writes the data file's bytes to writer (what Save puts in "SiteTemp").
    void WriteSiteData(DataWriter& writer, unsigned long orderKey);

    // Destroys the site, deletes its directory and removes its registry
    // record. A file failure is not reported (DeleteAllFilesInSiteDirectory);
    // only std::bad_alloc passes on.
    static void DeleteSite(Site& site);
    // Deletes the whole site directory tree; when that fails at least the
    // site data file. A file failure is not reported; only std::bad_alloc
    // passes on.
    static void DeleteAllFilesInSiteDirectory(const Stringy& name);
    // Destroy every listed site; their files stay.
    static void ReleaseAll();
    static void DestroyAll() { ReleaseAll(); }

    Site* Next() const { return m_next; }
    // The site's registry record (looked up by name, so never a stale
    // pointer); null when the site has none.
    const SiteMap* GetSiteMap() const;
    const Stringy& Name() const { return m_name; }
    const URL& SiteLocator() const { return m_locator; }
    // The URL text with its fragment.
    const Stringy& UrlText() const { return m_urlText; }
    // The URL text with every %XX escape decoded; computed on first use and kept.
    const Stringy& SiteLocatorDecoded() const;
    // The text after the last '/' of the URL; BadSiteURL without one.
    Stringy SiteTag() const;
    const SiteType& GetSiteType() const { return m_type; }
    const Stringy& FromText() const { return m_fromText; }
    const Stringy& OrganizationText() const { return m_organization; }
    SiteMastheadType GetMastheadType() const { return m_mastheadType; }
    bool IsOperatorSite() const { return m_type.IsOperatorSite(); }
    bool IsCustomSite() const { return m_type.IsCustomSite(); }
    bool IsMasterActionSite() const { return m_type.IsMasterActionSite(); }
    bool IsAnyActionSite() const { return m_type.IsAnyActionSite(); }
    const Stringy& GetOperatorName() const { return m_type.GetOperatorName(); }
    uint32_t GetOperatorSequenceNumber() const { return m_type.GetSequenceNumber(); }
    void SetMasterActionType();
    // Whether the site's masthead was verified when it was subscribed or
    // refreshed; held in memory only.
    bool IsAuthorized() const { return m_authorized; }
    void SetAuthorized() { m_authorized = true; }
    // Takes what the site keeps of a refreshed masthead: its from text, the
    // organization (as Load takes it from the facts) and the masthead type;
    // sets changed.
    void TakeMastheadText(const Stringy& fromText, const SiteMastheadFacts& facts);
    // Moves the registry record to the new URL, replaces the URL; sets changed.
    void SetSiteLocator(const URL& locator);

    const FileLocation& SiteDirectory() const { return m_siteDirectory; }
    const FileLocation& LocalDirectory() const { return m_localDirectory; }
    const FileLocation& NotationDirectory() const { return m_notationDirectory; }
    const FileLocation& GatherDirectory() const { return m_gatherDirectory; }
    const FileLocation& DownloadDirectory() const { return m_downloadDirectory; }

    // Content files: the chain is owned by the site, newest first. The
    // content index keeps it (MessageFile objects link themselves in) and
    // answers through SiteContentHooks; without it a site has no files.
    MessageFile* FirstMessageFile() const;
    MessageFile* AddMessageFile(const FileLocation& location);
    MessageFile* FindMessageFile(const FileLocation& location) const;
    void DeleteMessageFile(MessageFile* file);
    void MessageFileChanged() { m_changed = true; }
    uint32_t MessageFileCount() const;
    // Files marked missing and not side-lined.
    uint32_t FileMissingCount() const;

    // The background walk evaluates the site's files only while this is set.
    bool EvaluationFlag() const { return m_evaluationFlag; }
    void SetEvaluationFlag(bool evaluate);

    uint32_t GetVersion() const { return m_version; }
    ConstManyVersionRef GetManyVersion() const { return m_manyVersion; }
    // Stores the version and the parts (the rest of the 128 parts 0), sets
    // changed and records the gather state in the registry.
    void SetVersionInfo(uint32_t version, ConstManyVersionRef parts);
    uint32_t GetRequiredVersion() const { return m_requiredVersion; }
    bool HasRequiredVersion() const { return m_requiredVersionFlag; }
    // Stores both; the changed flag is not touched.
    void SetRequiredVersion(unsigned long version, bool required);

    const SiteStatistics& Statistics() const { return m_statistics; }
    const SiteSchedule& Schedule() const { return m_schedule; }
    void AddProcessingTime(const TimeInterval& time);
    void FinishedSiteEvaluation();
    virtual void SetStatusText();

    // Gather state.
    void FinishedSync(bool ok);
    void MarkForAutomaticGather();
    void FixInvalidGatherDates();
    void SetLastScheduled(const Instant& time);
    Instant MarkedForGatherTime() const { return m_markedForGather; }
    void SetActionAfterGather(GatherAfterActionFlags flags);
    GatherAfterActionFlags GetActionAfterGather() const { return m_actionAfterGather; }
    bool GetNonTimerGatherFlag() const { return m_nonTimerGather; }
    void SetNonTimerGatherFlag(bool due) { m_nonTimerGather = due; }
    bool NonTimerGather() const { return m_nonTimerGather; }
    void SetNonTimerGather(bool due) { m_nonTimerGather = due; }
    Instant LastCounted() const { return m_lastCounted; }
    void SetLastCounted(const Instant& time);

    // Schedule: stored, changed set, copied to the registry record.
    void SetPublisherRepeat(unsigned long seconds);
    void SetUserRepeat(unsigned long seconds);
    void SetScheduleOption(ScheduleOption option);

    // Clears the action-state bits of the site's items after loading a file
    // of version 1.0.5 or 1.0.6.
    void ClearActionStateType();

    // The in-memory state differs from the site data file.
    bool Changed() const { return m_changed; }
    void SetChanged() { m_changed = true; }

private:
    void Link();
    void Unlink();
    void CreateDirectories() const;
    void RecordGatherState() const;
    void ReleaseMessageFiles();
    // Lets the content index write out pending item state of this site.
    void FlushItemState() const;
    void ReadStoredState(FileReader& reader, SiteDataFile::LeadingFields& fields);
    // False when the masthead names another URL than the stored one.
    bool CheckMasthead(const URL& storedLocator, const Site* actionSite);
    void WriteSiteMessageFileInfo(DataWriter& writer) const;
    void ReadSiteMessageFileInfo(FileReader& reader, uint32_t notationLayout);

    FileLocation m_siteDirectory;
    FileLocation m_localDirectory;
    FileLocation m_notationDirectory;
    FileLocation m_gatherDirectory;
    FileLocation m_downloadDirectory;
    Site* m_next = nullptr;
    Stringy m_name;
    URL m_locator;
    Stringy m_urlText;
    SiteType m_type;
    uint8_t m_reservedFlag = 0;
    bool m_evaluationFlag = true;
    uint32_t m_version = 0;
    ManyVersionOfSize<ManyVersion::fixedSize> m_manyVersion{};
    uint32_t m_requiredVersion = 0;
    bool m_requiredVersionFlag = false;
    Stringy m_fromText;
    Stringy m_organization;
    mutable Stringy m_decodedLocator;
    SiteMastheadType m_mastheadType = 0;
    SiteStatistics m_statistics;
    SiteSchedule m_schedule;
    Instant m_markedForGather;
    GatherAfterActionFlags m_actionAfterGather = 0;
    bool m_nonTimerGather = false;
    Instant m_lastCounted;
    bool m_changed = true;
    bool m_authorized = false;
};
