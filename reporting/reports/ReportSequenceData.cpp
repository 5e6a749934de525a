#include "reporting/reports/ReportSequenceData.h"

#include <string>

#include "foundation/bytes/ByteOrder.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/strings/Stringy.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/files/FileReplacement.h"
#include "runtime/logs/EMsg.h"
#include "runtime/storage/StoredStringy.h"

namespace {

constexpr char cHeader[] = "ReportSequenceList";

}  // namespace

ReportSequenceData::ReportSequenceData(const FileLocation& directory, const char* fileName)
    : m_file(directory, fileName) {
    try {
        FileReadingPath path;
        path.OpenExisting(m_file);
        FileReader reader(path, 0);
        Read(reader, m_entries);
    } catch (const std::exception&) {
        // Whatever was read before the damage is kept; the rest is sent again.
        EMsg::DebugMessage("ReportSequenceData load error");
    }
}

uint64_t ReportSequenceData::KeyOf(ConstData name) {
    if (name.Length() < 3 || name[0] != '_' || name[1] != '_') return 0;
    uint64_t key = 0;
    for (uint32_t i = 2; i < name.Length() && name[i] >= '0' && name[i] <= '9'; ++i) key = key * 10 + (name[i] - '0');
    return key;
}

bool ReportSequenceData::SequenceShouldBeReported(ConstData name, unsigned long sequence) {
    const auto found = m_entries.find(KeyOf(name));
    if (found == m_entries.end()) return true;
    found->second.used = true;
    return found->second.sequence >= sequence;
}

void ReportSequenceData::UpdateLastReportNumber(ConstData name, unsigned long sequence) {
    Entry& entry = m_entries[KeyOf(name)];
    entry.sequence = static_cast<uint32_t>(sequence);
    entry.used = true;
}

void ReportSequenceData::MarkAsUnused() {
    for (auto& [key, entry] : m_entries) entry.used = false;
}

void ReportSequenceData::PurgeUnusedEntries() {
    std::erase_if(m_entries, [](const auto& item) { return !item.second.used; });
}

void ReportSequenceData::Save() const {
    const std::string temporary = std::string(m_file.FullPathName()) + ".tmp";
    FileReplacement replacement;
    replacement.Begin(m_file, FileLocation(temporary.c_str()));
    Write(m_entries, replacement);
    replacement.Commit();
}

void ReportSequenceData::Read(FileReader& reader, std::map<uint64_t, Entry>& entries) {
    Stringy header;
    ReadStringy(header, reader);
    if (header.AsConstData() != ConstData(cHeader)) throw FormatError();
    uint32_t count = 0;
    reader >> BigEndian<4>(count);
    // One entry at a time: a count the file does not hold ends at the file's
    // end, never in an allocation by count.
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t key = 0;
        uint32_t sequence = 0;
        reader >> BigEndian<8>(key) >> BigEndian<4>(sequence);
        if (key == 0) continue;
        entries.try_emplace(key, Entry{sequence, false});
    }
}

void ReportSequenceData::Write(const std::map<uint64_t, Entry>& entries, DataWriter& writer) {
    WriteStringy(Stringy(cHeader), writer);
    uint32_t count = static_cast<uint32_t>(entries.size());
    writer << BigEndian<4>(count);
    for (const auto& [key, entry] : entries) {
        uint64_t k = key;
        uint32_t sequence = entry.sequence;
        writer << BigEndian<8>(k) << BigEndian<4>(sequence);
    }
}
