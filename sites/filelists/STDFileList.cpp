#include "sites/filelists/STDFileList.h"

#include <string_view>

#include "foundation/errors/IndexError.h"
#include "foundation/streams/URLDecoder.h"
#include "runtime/files/FileItem.h"

namespace {

std::string Key(ConstData bytes) { return std::string(bytes.Chars(), bytes.Length()); }

}  // namespace

STDFileList::STDFileList(STDFileListMode mode)
    : m_keepsNonClientFiles(mode == STDFileListMode::IncludeNonClientFiles) {}

STDFileList::~STDFileList() { RemoveItems(); }

void STDFileList::AddItem(const STDFileItem& item) {
    if (item.Kind() == STDFileItem::ClientFileType() ||
        (m_keepsNonClientFiles && item.Kind() == STDFileItem::NonClientFileType())) {
        m_items.Append(item);
    }
}

void STDFileList::AddItem(const FileItem& file) {
    const STDFileItem::Versions none{};
    m_items.Emplace(file.Location(), Stringy(file.Location().Name()), file.ModificationTime(),
                    static_cast<uint32_t>(file.Length()), none, none);
}

STDFileItem& STDFileList::Set(uint32_t n) {
    if (n >= Count()) throw IndexError();
    // An entry's name and URL cannot change, so the indexes stay good.
    return m_items[n];
}

const STDFileItem* STDFileList::FindByName(ConstData name) const {
    UpdateIndexes();
    const auto found = m_byName.find(Key(name));
    return found == m_byName.end() ? nullptr : &m_items[found->second];
}

const STDFileItem* STDFileList::FindByPreHAURL(const URL& url) const {
    UpdateIndexes();
    const auto found = m_byURLKey.find(URLKey(url));
    if (found == m_byURLKey.end()) return nullptr;
    for (uint32_t n : found->second) {
        if (m_items[n].PreHAURL() == url) return &m_items[n];
    }
    return nullptr;
}

void STDFileList::RemoveItems() {
    m_items.ReleaseAll();
    DropIndexes();
}

void STDFileList::Reset() {
    RemoveItems();
    m_version = 0;
    SetSourceVersions(ConstManyVersionRef());
    m_fullSiteSize = 0;
    m_siteLevelRelevance.clear();
    m_fullSiteURL = URL();
    m_diffURL = URL();
    m_hasActionSiteEpoch = false;
    m_actionSiteEpoch = TimeObject();
}

void STDFileList::SetSourceVersions(ConstManyVersionRef versions) {
    for (uint32_t i = 0; i < ManyVersion::fixedSize; ++i) m_sourceVersions.parts[i] = versions.Part(i);
}

void STDFileList::SetActionSiteEpoch(const TimeObject& epoch) {
    m_actionSiteEpoch = epoch;
    m_hasActionSiteEpoch = true;
}

void STDFileList::UpdateIndexes() const {
    for (; m_indexed < Count(); ++m_indexed) {
        const STDFileItem& item = m_items[m_indexed];
        m_byName.emplace(Key(item.Name().AsConstData()), m_indexed);
        m_byURLKey[URLKey(item.PreHAURL())].push_back(m_indexed);
    }
}

void STDFileList::DropIndexes() const {
    m_byName.clear();
    m_byURLKey.clear();
    m_indexed = 0;
}

std::string STDFileList::URLKey(const URL& url) {
    const ConstData text = url.TextWithFragment();
    std::string decoded(text.Length(), '\0');
    Buffer out(Data(reinterpret_cast<byte*>(decoded.data()), text.Length()));
    URLDecoder decoder;
    ConstBuffer in(text);
    decoder(in, out);
    decoder.Flush(out);
    std::string key;
    key.reserve(out.UsedLength());
    for (byte c : std::string_view(reinterpret_cast<const char*>(out.Used().Start()), out.UsedLength())) {
        if (c == '/' || c == ';') continue;
        key += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    return key;
}
