#include "sites/SiteMapHolder.h"

#include <cstring>

#include "foundation/strings/PercentCoding.h"
#include "runtime/files/FileLoop.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "runtime/storage/StoragePath.h"

namespace {

SiteMap* gList = nullptr;
const SiteMap* gCurrentSite = nullptr;
uint32_t gInstance = 0;

Stringy Decoded(const URL& locator) {
    if (locator.IsEmpty()) return Stringy();
    return Stringy(ConstData(PercentDecode(locator.TextWithFragment())));
}

// Order key first, then the name in byte order.
bool ComesBefore(const SiteMap& a, const SiteMap& b) {
    if (a.OrderKey() != b.OrderKey()) return a.OrderKey() < b.OrderKey();
    return std::strcmp(a.Name().CString(), b.Name().CString()) < 0;
}

void DeleteSiteDirectory(const FileLocation& directory) {
    try {
        FileUtilities::DeleteBelowDataDirectoryTree(directory, nullptr);
    } catch (const DebuggableException&) {
        // A directory that cannot go now is met again at the next start.
    }
}

}  // namespace

SiteMap::SiteMap(const FileLocation& directory, const Stringy& name, const URL& locator, const SiteType& type,
                 unsigned long orderKey, const Instant& startDate, const Instant& lastGather, ScheduleOption option,
                 unsigned long siteVersion, ConstManyVersionRef manyVersion, unsigned long publisherRepeat,
                 unsigned long userRepeat)
    : m_directory(directory),
      m_name(name),
      m_locator(locator.TextWithFragment()),
      m_type(type),
      m_orderKey(static_cast<uint32_t>(orderKey)),
      m_startDate(startDate),
      m_lastGather(lastGather),
      m_option(option),
      m_siteVersion(static_cast<uint32_t>(siteVersion)),
      m_publisherRepeat(static_cast<uint32_t>(publisherRepeat)),
      m_userRepeat(static_cast<uint32_t>(userRepeat)),
      m_decodedLocator(Decoded(m_locator)) {
    for (uint32_t i = 0; i < ManyVersion::fixedSize; ++i) m_manyVersion.parts[i] = manyVersion.Part(i);
}

const Stringy& SiteMap::SiteLocatorDecoded() const {
    if (m_decodedLocator.IsEmpty()) m_decodedLocator = Decoded(m_locator);
    return m_decodedLocator;
}

void SiteMap::SetSiteLocator(const URL& locator) {
    m_locator = locator.TextWithFragment();
    m_decodedLocator = Stringy();
    m_decodedLocator = Decoded(m_locator);
}

// ---- the list -------------------------------------------------------------------

const SiteMap* SiteMapHolder::First() { return gList; }
const SiteMap* SiteMapHolder::CurrentSite() { return gCurrentSite; }
void SiteMapHolder::SetCurrentSite(const SiteMap* record) { gCurrentSite = record; }
uint32_t SiteMapHolder::Instance() { return gInstance; }

void SiteMapHolder::AddSiteMapToList(SiteMap* record) {
    SiteMap** link = &gList;
    while (*link && !ComesBefore(*record, **link)) link = &(*link)->m_next;
    record->m_next = *link;
    *link = record;
    ++gInstance;
}

void SiteMapHolder::DeleteSiteMapFromList(SiteMap* record) {
    for (SiteMap** link = &gList; *link; link = &(*link)->m_next) {
        if (*link != record) continue;
        *link = record->m_next;
        if (gCurrentSite == record) gCurrentSite = nullptr;
        delete record;
        ++gInstance;
        return;
    }
}

void SiteMapHolder::ReleaseAll() {
    while (gList) DeleteSiteMapFromList(gList);
}

SiteMap* SiteMapHolder::InternalSearchForSiteLocator(const URL& locator) {
    if (locator.IsEmpty()) return nullptr;
    for (SiteMap* record = gList; record; record = record->m_next) {
        if (!record->m_locator.IsEmpty() && record->m_locator == locator) return record;
    }
    return nullptr;
}

SiteMap* SiteMapHolder::InternalSearchForSiteName(const Stringy& name) {
    for (SiteMap* record = gList; record; record = record->m_next) {
        if (record->m_name.CompareNoCase(name) == 0) return record;
    }
    return nullptr;
}

const SiteMap* SiteMapHolder::SearchForSiteLocator(const URL& locator) { return InternalSearchForSiteLocator(locator); }
const SiteMap* SiteMapHolder::SearchForSiteName(const Stringy& name) { return InternalSearchForSiteName(name); }

// ---- kept in step by the sites --------------------------------------------------

const SiteMap* SiteMapHolder::SiteAdded(const FileLocation& directory, const Stringy& name, const URL& locator,
                                        const SiteType& type, unsigned long orderKey, const Instant& startDate,
                                        const Instant& lastGather, ScheduleOption option, unsigned long siteVersion,
                                        ConstManyVersionRef manyVersion, unsigned long publisherRepeat,
                                        unsigned long userRepeat) {
    if (SiteMap* existing = InternalSearchForSiteName(name)) {
        if (existing->m_locator == locator && existing->m_type == type) return existing;
        DeleteSiteMapFromList(existing);
    }
    auto* record = new SiteMap(directory, name, locator, type, orderKey, startDate, lastGather, option, siteVersion,
                               manyVersion, publisherRepeat, userRepeat);
    AddSiteMapToList(record);
    return record;
}

void SiteMapHolder::SiteDeleted(const Stringy& name) {
    if (SiteMap* record = InternalSearchForSiteName(name)) DeleteSiteMapFromList(record);
}

void SiteMapHolder::SetGatherState(const Stringy& name, const Instant& lastGather, unsigned long siteVersion,
                                   ConstManyVersionRef manyVersion) {
    SiteMap* record = InternalSearchForSiteName(name);
    if (!record) return;
    record->m_lastGather = lastGather;
    record->m_siteVersion = static_cast<uint32_t>(siteVersion);
    for (uint32_t i = 0; i < ManyVersion::fixedSize; ++i) record->m_manyVersion.parts[i] = manyVersion.Part(i);
}

void SiteMapHolder::SetStartDate(const Stringy& name, const Instant& startDate) {
    if (SiteMap* record = InternalSearchForSiteName(name)) record->m_startDate = startDate;
}

void SiteMapHolder::SetPublisherRepeat(const Stringy& name, unsigned long seconds) {
    if (SiteMap* record = InternalSearchForSiteName(name)) record->m_publisherRepeat = static_cast<uint32_t>(seconds);
}

void SiteMapHolder::SetUserRepeat(const Stringy& name, unsigned long seconds) {
    if (SiteMap* record = InternalSearchForSiteName(name)) record->m_userRepeat = static_cast<uint32_t>(seconds);
}

void SiteMapHolder::SetScheduleOption(const Stringy& name, ScheduleOption option) {
    if (SiteMap* record = InternalSearchForSiteName(name)) record->m_option = option;
}

void SiteMapHolder::SetSiteLocator(const URL& oldLocator, const URL& newLocator) {
    if (SiteMap* record = InternalSearchForSiteLocator(oldLocator)) record->SetSiteLocator(newLocator);
}

// ---- the site data files --------------------------------------------------------

SiteMapHolder::ReadResult SiteMapHolder::ReadSiteDataFile(const Stringy& name, SiteDataFile::LeadingFields& fields) {
    try {
        FileReadingPath path;
        path.OpenExisting(StoragePath::GetSiteDataFileLocation(name));
        FileReader reader(path, 0);
        SiteDataFile::ReadIdentity(reader, fields);
        SiteDataFile::ReadGatherState(reader, fields);
        return ReadResult::cRead;
    } catch (const DebuggableException&) {
        return SiteDataFile::ClassifyCurrentException() == SiteDataFile::Failure::cMalformed
                   ? ReadResult::cMalformed
                   : ReadResult::cSystemError;
    }
}

bool SiteMapHolder::GetSiteLocatorFromSiteDataFile(const Stringy& name, URL& locator, SiteType& type,
                                                   unsigned long& orderKey, Instant& startDate, Instant& lastGather,
                                                   ScheduleOption& option, unsigned long& siteVersion,
                                                   ManyVersionOfSize<ManyVersion::fixedSize>& manyVersion,
                                                   unsigned long& publisherRepeat, unsigned long& userRepeat) {
    SiteDataFile::LeadingFields fields;
    if (ReadSiteDataFile(name, fields) != ReadResult::cRead) return false;
    locator = fields.locator;
    type = fields.type;
    orderKey = fields.orderKey;
    startDate = fields.startDate;
    lastGather = fields.lastGather;
    option = fields.schedule.option;
    siteVersion = fields.siteVersion;
    manyVersion = fields.manyVersion;
    publisherRepeat = fields.schedule.publisherRepeat;
    userRepeat = fields.schedule.userRepeat;
    return true;
}

bool SiteMapHolder::FindAll(bool deleteStale, FoundCallback onFound, FailedCallback onFailed) {
    ReleaseAll();
    if (!StoragePath::ExistsDataLocation()) return true;
    bool allRead = true;
    for (FileLoop loop(StoragePath::GetDataLocation()); loop.Unfinished(); ++loop) {
        if (!loop.Item().IsDirectory() || StoragePath::IsReservedFileLocation(loop.Current())) continue;
        const Stringy name(loop.Item().Name());
        SiteDataFile::LeadingFields fields;
        const ReadResult result = ReadSiteDataFile(name, fields);
        if (result == ReadResult::cSystemError) {
            // The file may well be sound: the site stays on disk and is read
            // again at the next pass.
            allRead = false;
            Stringy entry("Site data file could not be read, kept for the next pass: ");
            entry += name;
            Log::MakeEntry(entry.CString());
            continue;
        }
        if (result == ReadResult::cMalformed) {
            allRead = false;
            if (!deleteStale) continue;
            if (onFailed) onFailed(name, fields.locator);
            DeleteSiteDirectory(loop.Current());
            continue;
        }
        if (onFound) onFound(fields.locator, name);
        if (SiteMap* twin = InternalSearchForSiteLocator(fields.locator)) {
            if (twin->m_lastGather.Microseconds() >= fields.lastGather.Microseconds()) {
                if (deleteStale) DeleteSiteDirectory(loop.Current());
                continue;
            }
            if (deleteStale) DeleteSiteDirectory(twin->m_directory);
            DeleteSiteMapFromList(twin);
        }
        SiteAdded(loop.Current(), name, fields.locator, fields.type, fields.orderKey, fields.startDate,
                  fields.lastGather, fields.schedule.option, fields.siteVersion, fields.manyVersion,
                  fields.schedule.publisherRepeat, fields.schedule.userRepeat);
    }
    return allRead;
}
