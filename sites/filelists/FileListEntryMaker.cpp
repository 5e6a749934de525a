#include "sites/filelists/FileListEntryMaker.h"

#include <string>

#include "crypto/openssl/digests/OpenSSLHashValue.h"
#include "foundation/containers/TokenTable.h"
#include "foundation/languages/TextToTime.h"
#include "foundation/strings/Stringy.h"
#include "formats/url/URL.h"
#include "runtime/logs/EMsg.h"
#include "sites/filelists/IsAcceptableEntryName.h"
#include "sites/filelists/STDFileItem.h"

namespace {

enum class Field : uint32_t {
    Ignored,
    URL,
    Name,
    Type,
    Modified,
    Size,
    Hash,
    CreationVersions,
    ModificationVersions,
    HAURLName,
};

// Sorted by name (byte order); "sha1" and "hash" are one field.
constexpr TokenTableAssociation<Field> cFieldRows[] = {
    {"creation-versions", Field::CreationVersions},
    {"hash", Field::Hash},
    {"haurlname", Field::HAURLName},
    {"modification-versions", Field::ModificationVersions},
    {"modified", Field::Modified},
    {"name", Field::Name},
    {"sha1", Field::Hash},
    {"size", Field::Size},
    {"type", Field::Type},
    {"url", Field::URL},
    {nullptr, Field::Ignored},
};

const TokenTable<Field> cFields(cFieldRows);

bool IsZero(ConstManyVersionRef versions) {
    for (const uint32_t* p = versions.begin; p != versions.end; ++p) {
        if (*p) return false;
    }
    return true;
}

// The name with every byte outside printable ASCII, and '%', as %XX, so the
// log line shows what came without breaking the line.
std::string Printable(ConstData name) {
    static const char cHex[] = "0123456789ABCDEF";
    std::string text;
    for (uint32_t i = 0; i < name.Length(); ++i) {
        const byte c = name[i];
        if (c > 0x20 && c < 0x7F && c != '%') {
            text += static_cast<char>(c);
            continue;
        }
        text += '%';
        text += cHex[c >> 4];
        text += cHex[c & 0x0F];
    }
    return text;
}

}  // namespace

void FileListEntryMaker::DecodingFiller::Receive(ConstData data) {
    ConstBuffer in(data);
    while (!in.Exhausted()) {
        byte area[cValueCapacity];
        Buffer out(Data(area, cValueCapacity));
        const byte* before = in.Current();
        m_filter(in, out);
        m_target.Append(out.Used());
        if (in.Current() == before && out.UsedLength() == 0) return;  // a filter that takes nothing more
    }
}

void FileListEntryMaker::DecodingFiller::ReceiveEnd() {
    if (!m_heldEscapes) return;
    byte area[4];
    Buffer out(Data(area, sizeof area));
    m_heldEscapes->Flush(out);
    m_target.Append(out.Used());
}

void FileListEntryMaker::Start(uint32_t) {
    m_url.Clear();
    m_name.Clear();
    m_modified.Clear();
    m_hash.Clear();
    m_type.Clear();
    m_haURLName.Clear();
    m_size = 0;
    for (uint32_t& part : m_creationVersions.parts) part = 0;
    for (uint32_t& part : m_modificationVersions.parts) part = 0;
}

DataReceiver& FileListEntryMaker::StartField(uint32_t, ConstData name) {
    switch (cFields[name]) {
        case Field::URL:
            return m_text(m_url);
        case Field::Name:
            m_percent = URLDecoder();
            return m_nameFiller;
        case Field::Type:
            return m_typeText(m_type);
        case Field::Modified:
            return m_text(m_modified);
        case Field::Size:
            return m_number(m_size);
        case Field::Hash:
            m_hex();
            return m_hashFiller;
        case Field::CreationVersions:
            return m_versions(m_creationVersions);
        case Field::ModificationVersions:
            return m_versions(m_modificationVersions);
        case Field::HAURLName:
            return m_text(m_haURLName);
        case Field::Ignored:
            break;
    }
    return DataReceiver::ignore;
}

void FileListEntryMaker::ReceiveEnd(uint32_t) {
    if (IsZero(m_modificationVersions)) m_modificationVersions = m_creationVersions;
    if (m_type.IsEmpty() || m_url.IsEmpty() || m_name.IsEmpty() || m_modified.IsEmpty()) return;
    Deliver();
}

void FileListEntryMaker::Deliver() {
    const Stringy listedName(m_name.Value());
    const Stringy name = STDFileItem::ConditionNameComponent(listedName);
    if (!IsAcceptableEntryName(name.AsConstData())) {
        EMsg::DebugMessage("File list entry dropped, unusable name", Printable(m_name.Value()).c_str());
        return;
    }
    const Instant modified(TextToTime(m_modified.Value()));
    const STDFileItem item(Stringy(m_type.Value()), URL(m_url.Value()), name, modified, m_size,
                           OpenSSLHashValue(m_hash.Value()), m_creationVersions, m_modificationVersions,
                           Stringy(m_haURLName.Value()));
    if (m_receiver) m_receiver->ReceiveFileListEntry(item);
}
