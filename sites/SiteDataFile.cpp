#include "sites/SiteDataFile.h"

#include <cstring>
#include <new>

#include "foundation/bytes/ByteOrder.h"
#include "foundation/languages/ManyVersionToText.h"
#include "foundation/streams/DataReader.h"
#include "foundation/streams/DataWriter.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileReader.h"
#include "runtime/storage/StoredStringy.h"
#include "sites/MessageFileError.h"
#include "sites/SiteContentHooks.h"

namespace SiteDataFile {

namespace {

// Every version the reader accepts, oldest first.
constexpr Version cVersions[] = {
    {">Version 1.0.5", false, Notation::cType0, true},  {">Version 1.0.6", false, Notation::cType0, true},
    {">Version 1.0.7", false, Notation::cType0, false}, {">Version 1.0.8", false, Notation::cType1, false},
    {">Version 1.0.9", false, Notation::cType2, false}, {">Version 1.1.0", true, Notation::cType2, false},
    {">Version 1.1.1", true, Notation::cType3, false},  {">Version 1.1.2", true, Notation::cCurrent, false},
};

constexpr uint32_t cIntervalSize = 8;

}  // namespace

const Version* FindVersion(const Stringy& text) {
    for (const Version& version : cVersions) {
        if (std::strcmp(text.CString(), version.text) == 0) return &version;
    }
    return nullptr;
}

void WriteTime(DataWriter& writer, Instant time) {
    const uint32_t seconds = static_cast<uint32_t>(time.WholeSeconds());
    writer << BigEndian<4>(seconds);
}

Instant ReadTime(DataReader& reader) {
    uint32_t seconds = 0;
    reader >> BigEndian<4>(seconds);
    return Instant(static_cast<int64_t>(seconds) * TimeInterval::cMicrosecondsPerSecond);
}

void WriteInterval(DataWriter& writer, TimeInterval interval) {
    const int64_t microseconds = interval.Microseconds();
    writer << LittleEndian<8>(microseconds);
}

TimeInterval ReadInterval(DataReader& reader) {
    byte bytes[cIntervalSize];
    Buffer room(Data(bytes, cIntervalSize));
    while (room.UnusedLength() > 0 && reader.Unfinished()) {
        const byte* before = room.Current();
        reader >> room;
        if (room.Current() == before) break;
    }
    int64_t microseconds = 0;
    room.Used() >> LittleEndian<8>(microseconds);
    return TimeInterval(microseconds);
}

std::array<byte, cFingerprintSize> Flatten(const InspectionFingerprint& fingerprint) {
    std::array<byte, cFingerprintSize> out{};
    Buffer buffer(Data(out.data(), cFingerprintSize));
    for (const uint32_t& word : fingerprint.words) buffer << BigEndian<4>(word);
    return out;
}

InspectionFingerprint ReadInspectionFingerprint(ConstBuffer& in) {
    if (in.UnreadLength() < cFingerprintSize) throw ConstDataTooSmall();
    InspectionFingerprint fingerprint{};
    for (uint32_t& word : fingerprint.words) in >> BigEndian<4>(word);
    return fingerprint;
}

void ReadIdentity(FileReader& reader, LeadingFields& fields) {
    Stringy text;
    ReadStringy(text, reader);
    if (std::strcmp(text.CString(), cHeader) != 0) throw FormatError();
    ReadStringy(text, reader);
    fields.version = FindVersion(text);
    if (!fields.version) throw FormatError();
    ReadStringy(text, reader);
    fields.type = SiteType(text.CString());
    ReadStringy(text, reader);
    fields.locator = URL(text.AsConstData());
    reader >> BigEndian<4>(fields.orderKey);
    ReadStringy(fields.fromText, reader);
}

void ReadGatherState(FileReader& reader, LeadingFields& fields) {
    fields.startDate = ReadTime(reader);
    fields.lastGather = ReadTime(reader);
    fields.lastScheduled = ReadTime(reader);
    fields.schedule.Read(reader);
    reader >> BigEndian<4>(fields.siteVersion);
    fields.manyVersion = {};
    if (!fields.version->hasManyVersion) return;
    Stringy text;
    ReadStringy(text, reader);
    fields.manyVersion = TextToManyVersion(text.AsConstData());
}

Failure ClassifyCurrentException() {
    try {
        throw;
    } catch (const FormatError&) {
        return Failure::cMalformed;
    } catch (const EndOfFileError&) {
        return Failure::cMalformed;
    } catch (const FileNotFoundError&) {
        return Failure::cMalformed;
    } catch (const DirectoryNotFoundError&) {
        return Failure::cMalformed;
    } catch (const FileIOError&) {
        // EIO, EMFILE, ENOSPC and the rest: the system, not the file.
        return Failure::cSystemError;
    } catch (const NoMoreData&) {
        return Failure::cMalformed;
    } catch (const ConstDataTooSmall&) {
        return Failure::cMalformed;
    } catch (const InvalidNotation&) {
        return Failure::cMalformed;
    } catch (const NotationBufferError&) {
        return Failure::cMalformed;
    } catch (const MessageFileError&) {
        return Failure::cMalformed;
    } catch (const NoContentIndex&) {
        // The files are sound; a load with the content index takes them.
        return Failure::cSystemError;
    } catch (...) {
        // No memory and anything unforeseen: keep the files.
        return Failure::cSystemError;
    }
}

}  // namespace SiteDataFile
