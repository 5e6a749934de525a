#include "sites/filelists/FileListHeaderSetMaker.h"

#include "foundation/containers/TokenTable.h"

namespace {

enum class Field : uint32_t {
    Ignored,
    Version,
    FullSiteURL,
    FullSiteURLSize,
    DifferenceBaseURL,
    DifferenceList,
    UniqueId,
    SourceVersions,
    ActionSiteEpoch,
    Relevance,
    DisplayName,
};

// Sorted by name (byte order); the last row's value is the default.
constexpr TokenTableAssociation<Field> cFieldRows[] = {
    {"actionsiteepoch", Field::ActionSiteEpoch},
    {"fullsiteurl", Field::FullSiteURL},
    {"fullsiteurlsize", Field::FullSiteURLSize},
    {"sitediffbaseurl", Field::DifferenceBaseURL},
    {"sitedifflist", Field::DifferenceList},
    {"sitedisplayname", Field::DisplayName},
    {"source-versions", Field::SourceVersions},
    {"unique-id", Field::UniqueId},
    {"version", Field::Version},
    {"x-relevant-when", Field::Relevance},
    {nullptr, Field::Ignored},
};

const TokenTable<Field> cFields(cFieldRows);

// Unencoded text of a display name is Latin-1.
constexpr const char* cDisplayNameCharset = "iso-8859-1";
// A first allocation that holds the usual display name.
constexpr uint32_t cDisplayNameCapacity = 64;

}  // namespace

void FileListHeaderSetMaker::Reset() {
    if (m_set) m_set->Clear();
}

DataReceiver& FileListHeaderSetMaker::StartField(uint32_t, ConstData name) {
    if (!m_set) return DataReceiver::ignore;
    FileListHeaderSet& set = *m_set;
    switch (cFields[name]) {
        case Field::Version:
            return m_number(set.m_version);
        case Field::FullSiteURL:
            return m_text(set.m_fullSiteURL);
        case Field::FullSiteURLSize:
            return m_number(set.m_fullSiteSize);
        case Field::DifferenceBaseURL:
            return m_text(set.m_diffBaseURL);
        case Field::DifferenceList:
            return m_text(set.m_diffList);
        case Field::UniqueId:
            return m_number(set.m_uniqueId);
        case Field::SourceVersions:
            return m_versions(set.m_sourceVersions);
        case Field::ActionSiteEpoch:
            return m_epoch(set);
        case Field::Relevance:
            return m_relevance(set.m_siteLevelRelevance);
        case Field::DisplayName:
            return m_displayName(set);
        case Field::Ignored:
            break;
    }
    return DataReceiver::ignore;
}

DataReceiver& FileListHeaderSetMaker::EpochTextFiller::operator()(FileListHeaderSet& set) {
    m_set = &set;
    return FixedTextStoreFiller::operator()(set.m_epochText);
}

void FileListHeaderSetMaker::EpochTextFiller::Start() {
    FixedTextStoreFiller::Start();
    if (!m_set) return;
    m_set->m_epochParsed = false;
    m_set->m_epoch = TimeObject();
}

DataReceiver& FileListHeaderSetMaker::DisplayNameReader::operator()(FileListHeaderSet& set) {
    m_set = &set;
    return *this;
}

void FileListHeaderSetMaker::DisplayNameReader::Start() {
    m_text = CopiedUString<UTF8>();
    m_decoder(m_transcoder(IANANamedTextEncoding(cDisplayNameCharset), m_output(m_text, cDisplayNameCapacity)));
    m_decoder.Start();
}

void FileListHeaderSetMaker::DisplayNameReader::Receive(ConstData data) { m_decoder.Receive(data); }

void FileListHeaderSetMaker::DisplayNameReader::ReceiveEnd() {
    m_decoder.ReceiveEnd();
    if (m_set) m_set->m_displayName = m_text;
}
