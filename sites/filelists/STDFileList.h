// STDFileList: a site file list in memory: the entries in the order they
// were added (the first 50 inside the object, later ones in heap sections;
// no entry moves once added, so references to entries stay valid while the
// list grows) and the header values a reader took over. STDFileLoop is its
// index cursor. The look-ups by name and by URL answer from indexes built as
// they are asked (so a list of many files is searched in constant time per
// look-up) with the same result a scan from the first entry would give.
// A list and its loops are used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/containers/ExtensibleArray.h"
#include "foundation/languages/ManyVersion.h"
#include "foundation/text/AutoUString.h"
#include "foundation/text/TextEncoding.h"
#include "foundation/time/TimeObject.h"
#include "formats/url/URL.h"
#include "sites/filelists/FileListEntryReceiver.h"
#include "sites/filelists/STDFileItem.h"

class FileItem;

// IncludeNonClientFiles keeps "FILE" and "NONCLIENTFILE" entries;
// ClientFilesOnly (every reader of site lists in the agent) only "FILE".
enum class STDFileListMode : uint32_t { IncludeNonClientFiles = 0, ClientFilesOnly = 1 };

class STDFileList : public FileListEntryReceiver {
public:
    static constexpr uint32_t cInlineItems = 50;

    explicit STDFileList(STDFileListMode mode);
    STDFileList(const STDFileList&) = delete;
    STDFileList& operator=(const STDFileList&) = delete;
    ~STDFileList() override;

    // Appends a copy of a "FILE" entry, or of a "NONCLIENTFILE" entry when
    // the list keeps those (kinds compared byte for byte); any other entry
    // is ignored.
    void AddItem(const STDFileItem& item);
    // Appends a local directory entry whatever the mode: kind "FILE", the
    // location's name, time and low 32 bits of the length, versions 0.
    void AddItem(const FileItem& file);
    void ReceiveFileListEntry(const STDFileItem& item) override { AddItem(item); }

    uint32_t Count() const { return m_items.GetLength(); }
    // Entry n, which must be below Count().
    const STDFileItem& operator[](uint32_t n) const { return m_items[n]; }
    // Entry n for change. Throws IndexError for n not below Count().
    STDFileItem& Set(uint32_t n);

    // The lowest-numbered entry whose name equals the text byte for byte;
    // null when none.
    const STDFileItem* FindByName(ConstData name) const;
    // The lowest-numbered entry whose URL equals the URL (URL equality:
    // equal texts or equal parses); null when none.
    const STDFileItem* FindByPreHAURL(const URL& url) const;

    // Destroys every entry, last first; the header values stay.
    void RemoveItems();
    // Removes the entries and empties the header values; the unique id,
    // the display name and the mode stay.
    void Reset();

    bool KeepsNonClientFiles() const { return m_keepsNonClientFiles; }

    uint32_t Version() const { return m_version; }
    void SetVersion(uint32_t version) { m_version = version; }
    ConstManyVersionRef SourceVersions() const { return m_sourceVersions; }
    void SetSourceVersions(ConstManyVersionRef versions);
    const URL& FullSiteURL() const { return m_fullSiteURL; }
    void SetFullSiteURL(const URL& url) { m_fullSiteURL = url; }
    // The one difference archive that applies to the reading caller.
    const URL& DiffURL() const { return m_diffURL; }
    void SetDiffURL(const URL& url) { m_diffURL = url; }
    uint32_t FullSiteSize() const { return m_fullSiteSize; }
    void SetFullSiteSize(uint32_t size) { m_fullSiteSize = size; }
    const std::string& SiteLevelRelevance() const { return m_siteLevelRelevance; }
    void SetSiteLevelRelevance(const std::string& relevance) { m_siteLevelRelevance = relevance; }
    uint32_t UniqueId() const { return m_uniqueId; }
    void SetUniqueId(uint32_t id) { m_uniqueId = id; }
    bool HasActionSiteEpoch() const { return m_hasActionSiteEpoch; }
    const TimeObject& ActionSiteEpoch() const { return m_actionSiteEpoch; }
    void SetActionSiteEpoch(const TimeObject& epoch);
    UStringRef<UTF8> DisplayName() const { return m_displayName.Ref(); }
    void SetDisplayName(UStringRef<UTF8> name) { m_displayName = MakeUString<UTF8>(name); }

private:
    // Brings the indexes up to every entry (entries added since the last
    // look-up are indexed then).
    void UpdateIndexes() const;
    void DropIndexes() const;
    // A key that URL-equal URLs share (their decoded text without '/' and
    // ';', ASCII lower-cased); different URLs may share it too, so a key's
    // entries are tested with URL equality.
    static std::string URLKey(const URL& url);

    ExtensibleArray<STDFileItem, cInlineItems> m_items;
    uint32_t m_version = 0;
    STDFileItem::Versions m_sourceVersions{};
    URL m_fullSiteURL;
    URL m_diffURL;
    uint32_t m_fullSiteSize = 0;
    std::string m_siteLevelRelevance;
    uint32_t m_uniqueId = 0;
    TimeObject m_actionSiteEpoch;
    bool m_hasActionSiteEpoch = false;
    bool m_keepsNonClientFiles;
    AutoUString<UTF8> m_displayName;

    // The look-up indexes: the first entry of each name, the entries of
    // each URL key in ascending order, and how many entries they cover.
    mutable std::unordered_map<std::string, uint32_t> m_byName;
    mutable std::unordered_map<std::string, std::vector<uint32_t>> m_byURLKey;
    mutable uint32_t m_indexed = 0;
};

// The index cursor over a list: Unfinished while the index is below the
// count (entries added during a loop are visited).
class STDFileLoop {
public:
    explicit STDFileLoop(const STDFileList& list) : m_list(list) {}
    bool Unfinished() const { return m_index < m_list.Count(); }
    STDFileLoop& operator++() {
        ++m_index;
        return *this;
    }
    uint32_t Index() const { return m_index; }
    const STDFileItem& operator*() const { return m_list[m_index]; }
    const STDFileItem* operator->() const { return &m_list[m_index]; }

private:
    uint32_t m_index = 0;
    const STDFileList& m_list;
};
