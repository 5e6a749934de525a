#include "sites/filelists/FileListHeaderSet.h"

#include "foundation/bytes/Numeral.h"
#include "foundation/languages/TextToTime.h"

namespace {

// Room for a difference archive's URL: the base text (at most 255 bytes)
// and the caller's version; a text that fills it is refused.
constexpr uint32_t cDifferenceURLRoom = 280;

}  // namespace

void FileListHeaderSet::Clear() {
    m_version = 0;
    m_fullSiteURL.Clear();
    m_fullSiteSize = 0;
    m_siteLevelRelevance.clear();
    m_diffBaseURL.Clear();
    m_diffList.Clear();
    m_uniqueId = 0;
    for (uint32_t& part : m_sourceVersions.parts) part = 0;
    m_epoch = TimeObject();
    m_epochParsed = false;
    m_epochText.Clear();
}

void FileListHeaderSet::SetSourceVersions(ConstManyVersionRef versions) {
    for (uint32_t i = 0; i < ManyVersion::fixedSize; ++i) m_sourceVersions.parts[i] = versions.Part(i);
}

void FileListHeaderSet::SetActionSiteEpochText(ConstData text) {
    m_epochText.Set(text);
    m_epochParsed = false;
    m_epoch = TimeObject();
}

bool FileListHeaderSet::UseActionSiteEpochFlag() const {
    if (!m_epochParsed && !m_epochText.IsEmpty()) {
        m_epoch = TextToTime(m_epochText.Value());
        m_epochParsed = true;
    }
    return m_epochParsed;
}

URL FileListHeaderSet::SiteDifferenceURL(uint32_t callerVersion) const {
    const ConstData base = SiteDifferenceBaseURL();
    if (base.IsEmpty() || callerVersion == 0 || m_version == 0 || callerVersion >= m_version) return URL();
    const uint32_t k = m_version - callerVersion;
    const ConstData list = m_diffList.Value();
    if (list.Length() < k || list[k - 1] != '1') return URL();
    FixedTextStore<cDifferenceURLRoom> text;
    text.Append(base);
    text.Append(Numeral(callerVersion, 10).Text());
    if (text.Filled()) return URL();
    return URL(text.Value());
}
