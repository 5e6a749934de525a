#include "sites/Site.h"

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/bytes/ByteOrder.h"
#include "foundation/languages/ManyVersionToText.h"
#include "foundation/streams/DataWriter.h"
#include "foundation/strings/PercentCoding.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileLoop.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/files/FileReplacement.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "runtime/storage/StoragePath.h"
#include "runtime/storage/StoredStringy.h"
#include "sites/SiteContentHooks.h"
#include "sites/SiteDataFile.h"
#include "sites/SiteMapHolder.h"

Site* Site::list = nullptr;

namespace {


// Collects the many small fields of a site data file into one write per
// 64 KiB, so that a site of many content files costs a few system calls.
class BufferedWriter : public DataWriter {
public:
    explicit BufferedWriter(DataWriter& out) : m_out(out) { m_buffer.reserve(cCapacity); }

    BufferedWriter& operator<<(ConstData bytes) override {
        if (m_buffer.size() + bytes.Length() > cCapacity) Flush();
        if (bytes.Length() >= cCapacity) {
            m_out << bytes;
            return *this;
        }
        m_buffer.insert(m_buffer.end(), bytes.Start(), bytes.End());
        return *this;
    }
    void Flush() {
        if (m_buffer.empty()) return;
        m_out << ConstData(m_buffer.data(), static_cast<uint32_t>(m_buffer.size()));
        m_buffer.clear();
    }

private:
    static constexpr size_t cCapacity = 65536;
    DataWriter& m_out;
    std::vector<byte> m_buffer;
};

// The organization text of a site: the masthead's organization common name,
// or when that is empty its organization up to the first ','.
Stringy OrganizationOf(const SiteMastheadFacts& facts) {
    if (!facts.organizationCommonName.IsEmpty()) return facts.organizationCommonName;
    const int32_t comma = facts.organization.Find(',');
    return comma < 0 ? facts.organization : facts.organization.Left(comma);
}

void ForceExistence(const FileLocation& directory) {
    FileUtilities::ForceDirectoryExistence(directory);
}

}  // namespace

// ---- construction and the list --------------------------------------------------

Site::Site(const Stringy& name, const URL& locator, const SiteType& type, const Stringy& fromText)
    : m_siteDirectory(StoragePath::SiteAdviceLocation(name)),
      m_localDirectory(StoragePath::SiteDataLocation(m_siteDirectory)),
      m_notationDirectory(StoragePath::SiteNotationLocation(m_localDirectory)),
      m_gatherDirectory(StoragePath::SiteGatherLocation(m_localDirectory)),
      m_downloadDirectory(StoragePath::SiteDownloadLocation(m_siteDirectory)),
      m_name(name),
      m_locator(locator),
      m_urlText(locator.TextWithFragment()),
      m_type(type),
      m_fromText(fromText),
      m_statistics(this, Instant::Now()) {
    CreateDirectories();
    SiteMapHolder::SiteAdded(m_siteDirectory, m_name, m_locator, m_type, 0, m_statistics.startDate,
                             m_statistics.lastGather, m_schedule.option, m_version, m_manyVersion,
                             m_schedule.publisherRepeat, m_schedule.userRepeat);
    Link();
}

Site::Site(const Stringy& name, const Stringy& urlText, bool actionSite)
    : m_name(name),
      m_locator(urlText.AsConstData()),
      m_urlText(urlText),
      m_type(actionSite, 0, nullptr, nullptr),
      m_statistics(this, Instant::Now()) {
    Link();
}

void Site::Link() {
    Site** link = &list;
    while (*link && std::strcmp((*link)->m_name.CString(), m_name.CString()) <= 0) link = &(*link)->m_next;
    m_next = *link;
    *link = this;
}

void Site::Unlink() {
    for (Site** link = &list; *link; link = &(*link)->m_next) {
        if (*link != this) continue;
        *link = m_next;
        return;
    }
}

void Site::CreateDirectories() const {
    ForceExistence(m_siteDirectory);
    ForceExistence(m_localDirectory);
    ForceExistence(m_notationDirectory);
    ForceExistence(m_gatherDirectory);
    ForceExistence(m_downloadDirectory);
}

Site::~Site() {
    ReleaseMessageFiles();
    Unlink();
    if (m_siteDirectory.IsEmpty()) return;  // held in memory only
    try {
        for (FileLoop loop(m_notationDirectory); loop.Unfinished(); ++loop) {
            if (loop.Item().IsFile()) FileUtilities::ForceNonexistence(loop.Current());
        }
        FileUtilities::ForceNonexistence(m_notationDirectory);
    } catch (const DebuggableException&) {
        // The notations are made again from the site data file at the next load.
    }
    try {
        FileUtilities::DeleteBelowDataDirectoryTree(m_downloadDirectory, nullptr);
    } catch (const DebuggableException&) {
        // A stale download directory is emptied by the next download.
    }
    try {
        for (FileLoop loop(m_siteDirectory); loop.Unfinished(); ++loop) {
            if (loop.Item().Type() == AdviceFileTypes::HTML() && StoragePath::IsReservedFileLocation(loop.Current()))
                FileUtilities::ForceNonexistence(loop.Current());
        }
    } catch (const DebuggableException&) {
        // Reserved pages are made anew whenever they are shown.
    }
}

Site* Site::CreateSite(const SiteType& type, const URL& locator, const char* name, const char* fromText) {
    if (!SiteNameAvailable(name)) return nullptr;
    return new Site(Stringy(name), locator, type, Stringy(fromText ? fromText : ""));
}

bool Site::SiteNameAvailable(const char* name) {
    if (!name || !*name) return false;
    return FindSiteByName(Stringy(name)) == nullptr;
}

Site* Site::FindSite(const URL& locator) {
    for (Site* site = list; site; site = site->m_next) {
        if (site->m_locator == locator) return site;
    }
    return nullptr;
}

Site* Site::FindSiteByName(const Stringy& name) {
    for (Site* site = list; site; site = site->m_next) {
        if (site->m_name.CompareNoCase(name) == 0) return site;
    }
    return nullptr;
}

void Site::DeleteSite(Site& site) {
    const Stringy name = site.m_name;
    delete &site;
    DeleteAllFilesInSiteDirectory(name);
    SiteMapHolder::SiteDeleted(name);
}

void Site::DeleteAllFilesInSiteDirectory(const Stringy& name) {
    try {
        FileUtilities::DeleteBelowDataDirectoryTree(StoragePath::SiteAdviceLocation(name), nullptr);
        return;
    } catch (const DebuggableException&) {
        // Fall back on the data file: without it the directory is no site.
    }
    try {
        FileUtilities::ForceNonexistence(StoragePath::GetSiteDataFileLocation(name));
    } catch (const DebuggableException&) {
        // Nothing more can be done; the next start meets the directory again.
    }
}

void Site::ReleaseAll() {
    while (list) delete list;
}

// ---- queries and simple state -----------------------------------------------------

const SiteMap* Site::GetSiteMap() const { return SiteMapHolder::SearchForSiteName(m_name); }

const Stringy& Site::SiteLocatorDecoded() const {
    if (m_decodedLocator.IsEmpty() && !m_urlText.IsEmpty())
        m_decodedLocator = Stringy(ConstData(PercentDecode(m_urlText.AsConstData())));
    return m_decodedLocator;
}

Stringy Site::SiteTag() const {
    const int32_t slash = m_urlText.FindFromRight('/');
    if (slash < 0) throw BadSiteURL();
    return m_urlText.Mid(slash + 1);
}

void Site::SetMasterActionType() {
    m_type.SetMasterActionType();
    m_changed = true;
}

void Site::SetSiteLocator(const URL& locator) {
    m_changed = true;
    SiteMapHolder::SetSiteLocator(m_locator, locator);
    m_locator = locator;
    m_urlText = Stringy(locator.TextWithFragment());
    m_decodedLocator = Stringy();
    SiteLocatorDecoded();
}

void Site::SetEvaluationFlag(bool evaluate) {
    if (m_evaluationFlag == evaluate) return;
    m_evaluationFlag = evaluate;
    m_changed = true;
}

void Site::RecordGatherState() const {
    SiteMapHolder::SetGatherState(m_name, m_statistics.lastGather, m_version, m_manyVersion);
}

void Site::SetVersionInfo(uint32_t version, ConstManyVersionRef parts) {
    m_version = version;
    for (uint32_t i = 0; i < ManyVersion::fixedSize; ++i) m_manyVersion.parts[i] = parts.Part(i);
    m_changed = true;
    RecordGatherState();
}

void Site::SetRequiredVersion(unsigned long version, bool required) {
    m_requiredVersion = static_cast<uint32_t>(version);
    m_requiredVersionFlag = required;
}

void Site::AddProcessingTime(const TimeInterval& time) { m_statistics.processingTime += time; }
void Site::FinishedSiteEvaluation() { ++m_statistics.passCount; }
void Site::SetStatusText() {}

void Site::FinishedSync(bool ok) {
    m_statistics.lastSyncSucceeded = ok;
    if (ok) {
        m_statistics.lastGather = Instant::Now();
        m_statistics.failedSyncs = 0;
        m_statistics.backOffCount = 0;
        RecordGatherState();
        m_requiredVersion = 0;
        m_requiredVersionFlag = false;
    } else {
        ++m_statistics.failedSyncs;
    }
    m_changed = true;
}

void Site::MarkForAutomaticGather() {
    m_statistics.lastGather = Instant();
    m_statistics.lastScheduled = Instant();
    m_statistics.backOffCount = 0;
    m_statistics.failedSyncs = 0;
    RecordGatherState();
    m_markedForGather = Instant::Now();
    m_changed = true;
}

void Site::FixInvalidGatherDates() {
    m_statistics.lastGather = Instant();
    m_statistics.lastScheduled = Instant();
    m_statistics.backOffCount = 0;
    RecordGatherState();
    m_changed = true;
    try {
        Save();
    } catch (const DebuggableException&) {
        // The site stays changed; the next save of changed sites writes it.
    }
}

void Site::SetLastScheduled(const Instant& time) {
    m_statistics.lastScheduled = time;
    m_changed = true;
}

void Site::SetActionAfterGather(GatherAfterActionFlags flags) {
    m_actionAfterGather = flags ? (m_actionAfterGather | flags) : 0;
}

void Site::SetLastCounted(const Instant& time) {
    m_lastCounted = time;
    m_changed = true;
}

void Site::SetPublisherRepeat(unsigned long seconds) {
    m_schedule.publisherRepeat = static_cast<uint32_t>(seconds);
    m_changed = true;
    SiteMapHolder::SetPublisherRepeat(m_name, seconds);
}

void Site::SetUserRepeat(unsigned long seconds) {
    m_schedule.userRepeat = static_cast<uint32_t>(seconds);
    m_changed = true;
    SiteMapHolder::SetUserRepeat(m_name, seconds);
}

void Site::SetScheduleOption(ScheduleOption option) {
    m_schedule.option = option;
    m_changed = true;
    SiteMapHolder::SetScheduleOption(m_name, option);
}

// ---- the site data file -------------------------------------------------------------

void Site::Save() {
    const SiteMap* record = SiteMapHolder::SearchForSiteName(m_name);
    Save(record ? record->OrderKey() : 0);
}

void Site::Save(unsigned long orderKey) {
    const FileLocation dataFile = StoragePath::GetSiteDataFileLocation(m_name);
    FileUtilities::ForceDirectoryExistence(StoragePath::SiteAdviceLocation(m_name));
    FileUtilities::ForceDirectoryExistence(FileUtilities::DirectoryName(dataFile));
    // The file is read at every start: it is replaced whole, never left cut short.
    FileReplacement replacement;
    replacement.Begin(dataFile, StoragePath::GetSiteDataTempFileLocation(m_name));
    FlushItemState();
    BufferedWriter writer(replacement);
    WriteSiteData(writer, orderKey);
    writer.Flush();
    replacement.Commit();
    m_changed = false;
}

void Site::WriteSiteData(DataWriter& writer, unsigned long orderKey) {
    const uint32_t key = static_cast<uint32_t>(orderKey);
    const uint8_t lastSync = m_statistics.lastSyncSucceeded ? 1 : 0;
    WriteStringy(SiteDataFile::cHeader, writer);
    WriteStringy(SiteDataFile::cCurrentVersion, writer);
    WriteStringy(m_type.AsString(), writer);
    WriteStringy(m_urlText, writer);
    writer << BigEndian<4>(key);
    WriteStringy(m_fromText, writer);
    SiteDataFile::WriteTime(writer, m_statistics.startDate);
    SiteDataFile::WriteTime(writer, m_statistics.lastGather);
    SiteDataFile::WriteTime(writer, m_statistics.lastScheduled);
    m_schedule.Write(writer);
    writer << BigEndian<4>(m_version);
    WriteStringy(Stringy(ManyVersionToText(m_manyVersion).Text()), writer);
    SiteDataFile::WriteInterval(writer, m_statistics.processingTime);
    writer << BigEndian<4>(m_statistics.passCount);
    writer << BigEndian<1>(lastSync) << BigEndian<1>(m_reservedFlag);
    writer << BigEndian<4>(m_statistics.failedSyncs) << BigEndian<4>(m_statistics.backOffCount);
    WriteSiteMessageFileInfo(writer);
    WriteStringy(SiteDataFile::cLastCountedTag, writer);
    SiteDataFile::WriteTime(writer, m_lastCounted);
    WriteStringy(SiteDataFile::cEndTag, writer);
}

Site* Site::Load(const Stringy& name, const Site* actionSite) {
    if (FindSiteByName(name)) {
        // The name is taken by a live site, whose directory this is: a second
        // load must not touch its files.
        throw FormatError();
    }
    // Owned here until the whole file is read; the list holds it after.
    std::unique_ptr<Site> site;
    try {
        FileReadingPath path;
        path.OpenExisting(StoragePath::GetSiteDataFileLocation(name));
        FileReader reader(path, 0);
        SiteDataFile::LeadingFields fields;
        SiteDataFile::ReadIdentity(reader, fields);
        site.reset(CreateSite(fields.type, fields.locator, name.CString(), fields.fromText.CString()));
        if (!site) throw FormatError();
        site->ReadStoredState(reader, fields);
        if (!site->CheckMasthead(fields.locator, actionSite)) {
            DeleteSite(*site.release());
            return nullptr;
        }
        if (fields.version->clearActionState) site->ClearActionStateType();
        return site.release();
    } catch (const MastheadNotRelevant&) {
        site.reset();
        SiteMapHolder::SiteDeleted(name);
        throw;
    } catch (...) {
        if (SiteDataFile::ClassifyCurrentException() == SiteDataFile::Failure::cSystemError) {
            // The system failed the read, not the file: keep every file and
            // read the site again at the next pass.
            site.reset();
            SiteMapHolder::SiteDeleted(name);
            Stringy entry("Site data could not be read, kept for the next pass: ");
            entry += name;
            Log::MakeEntry(entry.CString());
            throw;
        }
        if (site) {
            DeleteSite(*site.release());
        } else {
            DeleteAllFilesInSiteDirectory(name);
            SiteMapHolder::SiteDeleted(name);
        }
        throw;
    }
}

void Site::ReadStoredState(FileReader& reader, SiteDataFile::LeadingFields& fields) {
    m_changed = false;
    SiteDataFile::ReadGatherState(reader, fields);
    m_statistics.startDate = fields.startDate;
    if (fields.startDate == Instant()) {
        m_statistics.startDate = Instant::Now();
        SiteMapHolder::SetStartDate(m_name, m_statistics.startDate);
        m_changed = true;
    }
    m_statistics.lastGather = fields.lastGather;
    m_statistics.lastScheduled = fields.lastScheduled;
    m_schedule = fields.schedule;
    m_statistics.processingTime = SiteDataFile::ReadInterval(reader);
    uint8_t lastSync = 0;
    reader >> BigEndian<4>(m_statistics.passCount) >> BigEndian<1>(lastSync) >> BigEndian<1>(m_reservedFlag);
    m_statistics.lastSyncSucceeded = lastSync != 0;
    reader >> BigEndian<4>(m_statistics.failedSyncs) >> BigEndian<4>(m_statistics.backOffCount);
    ReadSiteMessageFileInfo(reader, fields.version->layout);
    Stringy tag;
    ReadStringy(tag, reader);
    if (std::strcmp(tag.CString(), SiteDataFile::cLastCountedTag) == 0) m_lastCounted = SiteDataFile::ReadTime(reader);
    // A loaded site is always written back at the next save.
    m_changed = true;
    SetVersionInfo(fields.siteVersion, fields.manyVersion);
}

void Site::TakeMastheadText(const Stringy& fromText, const SiteMastheadFacts& facts) {
    m_fromText = fromText;
    m_organization = OrganizationOf(facts);
    m_mastheadType = facts.type;
    m_changed = true;
}

bool Site::CheckMasthead(const URL& storedLocator, const Site* actionSite) {
    if (m_type.IsOperatorSite() || m_type.IsCustomSite()) {
        if (!actionSite) throw FormatError();
        m_organization = actionSite->m_organization;
        m_mastheadType = actionSite->m_mastheadType;
        return true;
    }
    // Without a masthead reader wired in the stored URL cannot be checked;
    // the site is kept as it was stored.
    SiteMastheadFacts facts;
    if (!SiteContentHooks::The().ReadMasthead(StoragePath::SiteMastheadLocation(m_localDirectory), facts)) return true;
    if (!facts.relevant) throw MastheadNotRelevant();
    if (facts.gatherURL.IsEmpty()) throw FormatError();
    if (facts.gatherURL != storedLocator) return false;
    m_organization = OrganizationOf(facts);
    m_mastheadType = facts.type;
    return true;
}
