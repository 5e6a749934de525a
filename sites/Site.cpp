#include "sites/Site.h"

#include <algorithm>

#include "foundation/bytes/ByteOrder.h"
#include "foundation/languages/ManyVersionToText.h"
#include "foundation/strings/PercentCoding.h"
#include "runtime/files/FileReplacement.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/storage/StoragePath.h"
#include "runtime/storage/StoredStringy.h"

Site* Site::list = nullptr;

Site::Site(const Stringy& name, const Stringy& urlText, bool actionSite)
    : m_name(name), m_urlText(urlText), m_actionSite(actionSite), m_startDate(Instant::Now()) {
    Site** link = &list;
    while (*link && (*link)->m_name <= m_name) link = &(*link)->m_next;
    m_next = *link;
    *link = this;
}

Site::~Site() {
    for (Site** link = &list; *link; link = &(*link)->m_next) {
        if (*link != this) continue;
        *link = m_next;
        return;
    }
}

const Stringy& Site::SiteLocatorDecoded() const {
    if (m_decodedLocator.IsEmpty() && !m_urlText.IsEmpty())
        m_decodedLocator = Stringy(ConstData(PercentDecode(m_urlText.AsConstData())));
    return m_decodedLocator;
}

void Site::SetVersionInfo(uint32_t version, ConstManyVersionRef parts) {
    m_version = version;
    for (uint32_t i = 0; i < ManyVersion::fixedSize; ++i) m_manyVersion.parts[i] = parts.Part(i);
    m_changed = true;
}

namespace {

// The layout of version 1.1.2 of the site data file. Fields this site does
// not model yet are written with the values of a new site.
constexpr char cSiteDataHeader[] = ">VornixClient Site Data File";
constexpr char cSiteDataVersion[] = ">Version 1.1.2";
constexpr char cContentSiteType[] = ">Kestle Remote Site";
constexpr char cMasterActionSiteType[] = ">Master Action Site";
constexpr char cLastCountedTag[] = ">LastCountedtag";
constexpr char cEndTag[] = ">End";
constexpr uint32_t cDefaultRepeatSeconds = 86400;

// A time field: the low 32 bits of the whole seconds.
void WriteTime(DataWriter& writer, Instant time) {
    uint32_t seconds = static_cast<uint32_t>(time.WholeSeconds());
    writer << BigEndian<4>(seconds);
}

}  // namespace

void Site::Save() {
    FileLocation dataFile = StoragePath::GetSiteDataFileLocation(m_name);
    FileLocation tempFile = StoragePath::GetSiteDataTempFileLocation(m_name);
    FileUtilities::ForceDirectoryExistence(StoragePath::SiteAdviceLocation(m_name));
    FileUtilities::ForceDirectoryExistence(FileUtilities::DirectoryName(dataFile));
    // A site data file is read at every start: it is replaced whole, never
    // left cut short.
    FileReplacement writer;
    writer.Begin(dataFile, tempFile);
    {
        const uint32_t zero = 0;
        const uint32_t defaultRepeat = cDefaultRepeatSeconds;
        const int64_t processingTime = 0;
        const uint8_t lastSyncSucceeded = 1;
        const uint8_t reservedFlag = 0;
        WriteStringy(cSiteDataHeader, writer);
        WriteStringy(cSiteDataVersion, writer);
        WriteStringy(m_actionSite ? cMasterActionSiteType : cContentSiteType, writer);
        WriteStringy(m_urlText, writer);
        writer << BigEndian<4>(zero);  // registry order key
        WriteStringy(Stringy(), writer);  // from text
        WriteTime(writer, m_startDate);
        WriteTime(writer, Instant());  // last gather
        WriteTime(writer, Instant());  // last scheduled
        writer << BigEndian<4>(zero) << BigEndian<4>(defaultRepeat) << BigEndian<4>(defaultRepeat);
        writer << BigEndian<4>(m_version);
        WriteStringy(Stringy(ManyVersionToText(m_manyVersion).Text()), writer);
        writer << LittleEndian<8>(processingTime) << BigEndian<4>(zero);  // pass count
        writer << BigEndian<1>(lastSyncSucceeded) << BigEndian<1>(reservedFlag);
        writer << BigEndian<4>(zero) << BigEndian<4>(zero);  // failures, back-off count
        writer << BigEndian<4>(zero);                         // no content files
        WriteStringy(cLastCountedTag, writer);
        WriteTime(writer, Instant());
        WriteStringy(cEndTag, writer);
    }
    writer.Commit();
    m_changed = false;
}
