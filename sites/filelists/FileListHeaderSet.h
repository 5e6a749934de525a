// FileListHeaderSet: the header values of one site file list as read: the
// site version it describes, the full-site archive and its size, the
// difference archives, the site-level relevance, a unique id, the source
// versions, the action-site epoch (kept as text, parsed on first use) and the
// display name. Three URL-ish texts live in fixed 256-byte stores: longer
// values are cut, and the two URL texts count as absent when they fill the
// store. A value: copying copies every value. One thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/languages/ManyVersion.h"
#include "foundation/text/CopiedUString.h"
#include "foundation/text/TextEncoding.h"
#include "foundation/time/TimeObject.h"
#include "formats/url/URL.h"
#include "sites/filelists/FixedTextStore.h"

class FileListHeaderSetMaker;

class FileListHeaderSet {
public:
    static constexpr uint32_t cTextCapacity = 256;
    using Text = FixedTextStore<cTextCapacity>;
    using Versions = ManyVersionOfSize<ManyVersion::fixedSize>;

    FileListHeaderSet() { Clear(); }

    // Every value empty or 0, the epoch unparsed; the display name stays.
    void Clear();

    uint32_t Version() const { return m_version; }
    void SetVersion(uint32_t version) { m_version = version; }
    // The stored text; empty when none was stored or when the value filled
    // the whole store (a value of 256 bytes or more counts as absent).
    ConstData FullSiteURLText() const { return Absent(m_fullSiteURL) ? ConstData() : m_fullSiteURL.Value(); }
    URL FullSiteURL() const { return URL(FullSiteURLText()); }
    void SetFullSiteURLText(ConstData text) { m_fullSiteURL.Set(text); }
    uint32_t FullSiteSize() const { return m_fullSiteSize; }
    void SetFullSiteSize(uint32_t size) { m_fullSiteSize = size; }
    // The same rule as FullSiteURLText.
    ConstData SiteDifferenceBaseURL() const { return Absent(m_diffBaseURL) ? ConstData() : m_diffBaseURL.Value(); }
    void SetSiteDifferenceBaseURL(ConstData text) { m_diffBaseURL.Set(text); }
    // The first 256 bytes, whatever their length.
    ConstData SiteDifferenceList() const { return m_diffList.Value(); }
    void SetSiteDifferenceList(ConstData text) { m_diffList.Set(text); }
    std::string& SiteLevelRelevance() { return m_siteLevelRelevance; }
    const std::string& GetSiteLevelRelevance() const { return m_siteLevelRelevance; }
    uint32_t UniqueId() const { return m_uniqueId; }
    void SetUniqueId(uint32_t id) { m_uniqueId = id; }
    ConstManyVersionRef SourceVersions() const { return m_sourceVersions; }
    void SetSourceVersions(ConstManyVersionRef versions);
    ConstData ActionSiteEpochText() const { return m_epochText.Value(); }
    // Replaces the text; the epoch counts as unparsed again.
    void SetActionSiteEpochText(ConstData text);
    // The epoch parsed by the last UseActionSiteEpochFlag that returned true.
    const TimeObject& ActionSiteEpoch() const { return m_epoch; }
    // Parses a not yet parsed, non-empty epoch text once (TextToTime) and
    // tells whether the set has a parsed epoch. Throws what TextToTime throws
    // (NoTimeZone, ParsingFailure, ...); the text then stays unparsed.
    bool UseActionSiteEpochFlag() const;
    const CopiedUString<UTF8>& DisplayName() const { return m_displayName; }
    void SetDisplayName(const CopiedUString<UTF8>& name) { m_displayName = name; }

    // The URL of the one difference archive that takes a caller holding
    // site version callerVersion to this version: the base URL text followed
    // by callerVersion in decimal, when the difference list's character for
    // version - callerVersion is '1' (the first character stands for
    // version - 1). Empty when there is no base URL, callerVersion is 0 or
    // not below the version, the list has no '1' there, or the text would
    // take 280 bytes or more.
    URL SiteDifferenceURL(uint32_t callerVersion) const;

private:
    friend class FileListHeaderSetMaker;

    static bool Absent(const Text& text) { return text.Filled(); }

    uint32_t m_version;
    Text m_fullSiteURL;
    uint32_t m_fullSiteSize;
    std::string m_siteLevelRelevance;
    Text m_diffBaseURL;
    Text m_diffList;
    uint32_t m_uniqueId;
    Versions m_sourceVersions;
    // The parse is a cache of the text, so a const set can fill it.
    mutable TimeObject m_epoch;
    mutable bool m_epochParsed;
    Text m_epochText;
    CopiedUString<UTF8> m_displayName;
};
