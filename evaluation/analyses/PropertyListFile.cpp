#include "evaluation/analyses/PropertyListFile.h"

#include <string>

#include "foundation/bytes/ByteOrder.h"
#include "foundation/bytes/Numeral.h"
#include "foundation/errors/DebuggableException.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/files/FileReplacement.h"
#include "runtime/logs/EMsg.h"
#include "runtime/storage/StoredStringy.h"

namespace {

Instant FromSeconds(uint32_t seconds) { return Instant(int64_t(seconds) * TimeInterval::cMicrosecondsPerSecond); }
// Whole seconds since the origin, truncated to the field's 32 bits.
uint32_t ToSeconds(Instant instant) { return static_cast<uint32_t>(instant.WholeSeconds()); }

uint32_t ReadU32(FileReader& reader) {
    uint32_t value = 0;
    reader >> BigEndian<4>(value);
    return value;
}

}  // namespace

void PropertyListFile::Read(AnalysisPropertyList& list, FileReader& reader, Instant& base) {
    Stringy text;
    ReadStringy(text, reader);
    const bool current = text.AsConstData() == ConstData(cStartCurrent);
    if (!current && text.AsConstData() != ConstData(cStartOlder)) throw FormatError();
    base = FromSeconds(ReadU32(reader));
    for (;;) {
        ReadStringy(text, reader);
        if (text.AsConstData() == ConstData(cEnd)) return;
        uint64_t key = 0;
        if (!ConstDataToUint64(text.AsConstData(), key)) throw FormatError();
        const Instant lastReported = FromSeconds(ReadU32(reader));
        const Instant definitionTime = FromSeconds(ReadU32(reader));
        const uint32_t sequence = current ? ReadU32(reader) : 0;
        if (key == 0) continue;
        list.SetLastReported(key, lastReported, definitionTime, sequence);
    }
}

void PropertyListFile::Write(const AnalysisPropertyList& list, DataWriter& writer, Instant base) {
    WriteStringy(Stringy(cStartCurrent), writer);
    uint32_t seconds = ToSeconds(base);
    writer << BigEndian<4>(seconds);
    for (const AnalysisProperty& property : list.Properties()) {
        WriteStringy(Stringy(static_cast<unsigned long long>(list.Key(property))), writer);
        uint32_t last = ToSeconds(property.m_lastReported);
        uint32_t definition = ToSeconds(property.m_definitionTime);
        uint32_t sequence = property.m_reportSequence;
        writer << BigEndian<4>(last) << BigEndian<4>(definition) << BigEndian<4>(sequence);
    }
    WriteStringy(Stringy(cEnd), writer);
}

bool PropertyListFile::Load(AnalysisPropertyList& list, Instant& base) {
    try {
        FileReadingPath path;
        path.OpenExisting(list.GetPropertyListFileLocation());
        FileReader reader(path, 0);
        Read(list, reader, base);
        return true;
    } catch (const std::exception&) {
        EMsg::DebugMessage("Saved property list merge error");
        return false;
    }
}

void PropertyListFile::Save(const AnalysisPropertyList& list, Instant base) {
    const FileLocation target = list.GetPropertyListFileLocation();
    const std::string temporary = std::string(target.FullPathName()) + ".tmp";
    FileReplacement replacement;
    replacement.Begin(target, FileLocation(temporary.c_str()));
    Write(list, replacement, base);
    replacement.Commit();
}
