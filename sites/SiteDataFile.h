// The site data file "SiteData" in a site's "__Local" directory: the pieces
// of its layout that the Site and the registry share. Every integer is
// big-endian except the evaluation processing time (8 bytes little-endian);
// a time is the u32 low 32 bits of the whole seconds since 1970; a text is a
// string record (StoredStringy.h). The writer always writes version 1.1.2;
// the reader accepts 1.0.5 to 1.1.2, which differ in the many-part version
// text (from 1.1.0) and the notation record layout. Stateless functions;
// main thread.
#pragma once

#include <array>
#include <cstdint>

#include "engine/EngineInterface.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/languages/ManyVersion.h"
#include "foundation/strings/Stringy.h"
#include "foundation/time/Instant.h"
#include "foundation/time/TimeInterval.h"
#include "formats/url/URL.h"
#include "sites/Notation.h"
#include "sites/SiteSchedule.h"
#include "sites/SiteType.h"

class DataReader;
class DataWriter;
class FileReader;

namespace SiteDataFile {

constexpr const char cHeader[] = ">VornixClient Site Data File";
constexpr const char cCurrentVersion[] = ">Version 1.1.2";
constexpr const char cLastCountedTag[] = ">LastCountedtag";
constexpr const char cEndTag[] = ">End";

// One version the reader accepts and what it implies.
struct Version {
    const char* text;
    bool hasManyVersion;                  // the many-part version text follows the site version
    Notation::NotationBufferType layout;  // the notation records of the content-file block
    bool clearActionState;                // Site::ClearActionStateType after loading
};

// The row of the version text (byte-exact), or null for an unknown one.
const Version* FindVersion(const Stringy& text);

// A time field: written as the u32 low 32 bits of the whole seconds
// (truncated toward zero); read as that u32 times 1000000 microseconds.
void WriteTime(DataWriter& writer, Instant time);
Instant ReadTime(DataReader& reader);

// The processing time: the microsecond count as 8 bytes little-endian.
// Reading takes up to 8 bytes; fewer throw ConstDataTooSmall.
void WriteInterval(DataWriter& writer, TimeInterval interval);
TimeInterval ReadInterval(DataReader& reader);

// The persisted InspectionFingerprint: its four u32 words in order, each
// big-endian. Reading throws ConstDataTooSmall when fewer than 16 bytes are
// left (the buffer then unchanged).
constexpr uint32_t cFingerprintSize = 16;
std::array<byte, cFingerprintSize> Flatten(const InspectionFingerprint& fingerprint);
InspectionFingerprint ReadInspectionFingerprint(ConstBuffer& in);

// The fields before the start date, and those the registry reads after it.
struct LeadingFields {
    const Version* version = nullptr;
    SiteType type;
    URL locator;
    uint32_t orderKey = 0;
    Stringy fromText;
    Instant startDate;
    Instant lastGather;
    Instant lastScheduled;
    SiteSchedule schedule;
    uint32_t siteVersion = 0;
    ManyVersionOfSize<ManyVersion::fixedSize> manyVersion{};
};

// Reads the header, the version and the type, URL, order key and from text
// (the part Site::Load needs before the site exists). FormatError for a
// header other than cHeader, an unknown version or a bad string record;
// a file that ends early: the reader's error.
void ReadIdentity(FileReader& reader, LeadingFields& fields);
// Reads on from the start date through the many-part version text (when the
// version has it; otherwise every part stays 0). Errors as ReadIdentity.
void ReadGatherState(FileReader& reader, LeadingFields& fields);

// What a failed read of a site data file means for the site's directory.
enum class Failure {
    // The file is not a site data file of a known version, ends early or is
    // missing: nothing to keep.
    cMalformed,
    // The system failed the read (EIO, EMFILE, ENOSPC, no memory, ...): the
    // file may be sound; keep the site and read it again at the next pass.
    cSystemError,
};
// Inside a catch block: classifies the exception being handled.
Failure ClassifyCurrentException();

}  // namespace SiteDataFile
