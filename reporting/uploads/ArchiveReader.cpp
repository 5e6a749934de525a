#include "reporting/uploads/ArchiveReader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/bytes/ByteOrder.h"
#include "foundation/languages/TextToTime.h"
#include "foundation/time/Instant.h"
#include "foundation/time/TimeObject.h"
#include "formats/container/CompressedFileReader.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/files/FileReplacingDataSink.h"
#include "runtime/files/FileType.h"
#include "runtime/files/FileUtilities.h"

namespace {

constexpr byte cRecordMark = '_';
// Content moves in blocks this large: few calls into the inflater and the file.
constexpr uint32_t cBlockSize = 262144;

// One record's header as it stands in the stream.
struct RecordHeader {
    std::string name;  // '\' already turned into '/'
    byte time[255];
    uint32_t timeLength = 0;
    uint32_t contentLength = 0;
};

// Reads the header after the mark and the name length n (1 to 255).
RecordHeader ReadHeader(DataReader& reader, byte n) {
    RecordHeader header;
    byte name[255];
    reader >> Data(name, n);
    // The byte after the name is its terminator in our writer's streams and
    // is not looked at; a zero inside the name would cut it short.
    const ConstData nameBytes(name, static_cast<uint32_t>(n - 1));
    if (std::memchr(nameBytes.Start(), 0, nameBytes.Length())) throw FormatError();
    header.name.assign(nameBytes.Chars(), nameBytes.Length());
    std::replace(header.name.begin(), header.name.end(), '\\', '/');

    byte timeLength = 0;
    reader >> LittleEndian<1>(timeLength);
    if (timeLength == 0) throw FormatError();
    header.timeLength = timeLength;
    reader >> Data(header.time, header.timeLength);
    reader >> LittleEndian<4>(header.contentLength);
    return header;
}

// MakeSafeSubLocation folds a ".." into the path instead of refusing it, and
// a name from a relay that tries to climb out is no archive of ours: refused,
// as is an absolute name.
void RefuseClimbingName(const std::string& name) {
    if (!name.empty() && name[0] == '/') throw FormatError();
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) throw FormatError();
        start = end + 1;
    }
}

void SetModificationTime(const FileLocation& location, ConstData timeText) {
    try {
        const Instant modified(TextToTime(timeText));
        FileItem item(location);
        item.SetModificationTime(FileItem::RoundToFileSystem(modified));
        item.Set();
    } catch (const DebuggableException&) {
        // A time that cannot be read or set costs the file only its date:
        // it keeps the time of its writing.
    }
}

void ExtractFile(DataReader& reader, const FileLocation& location, uint32_t length, std::vector<byte>& block) {
    // Writes beside the target and renames only at the end: a stream that
    // breaks off leaves no partial file in place. The archive is made
    // durable as a whole at its end.
    FileReplacingDataSink sink;
    DataReceiver& out = sink(location, location, AdviceFileTypes::Miscellany(), FileReplacementFlush::Deferred);
    out.Start();
    for (uint32_t remaining = length; remaining > 0;) {
        const uint32_t count = std::min(remaining, cBlockSize);
        const Data part(block.data(), count);
        reader >> part;
        out.Receive(ConstData(part));
        remaining -= count;
    }
    out.ReceiveEnd();
}

}  // namespace

void ReadArchive(DataReader& reader, const FileLocation& destination) {
    std::vector<byte> block(cBlockSize);
    for (;;) {
        byte mark = 0;
        reader >> LittleEndian<1>(mark);
        if (mark != cRecordMark) throw FormatError();
        byte n = 0;
        reader >> LittleEndian<1>(n);
        if (n == 0) break;
        const RecordHeader header = ReadHeader(reader, n);
        if (header.name.empty()) {
            if (header.contentLength != 0) throw FormatError();
            continue;
        }
        RefuseClimbingName(header.name);
        const FileLocation location = MakeSafeSubLocation(destination, header.name.c_str());
        if (header.name.back() == '/') {
            if (header.contentLength != 0) throw FormatError();
            FileUtilities::ForceDirectoryTreeExistence(location, destination);
            continue;
        }
        // A file name of nothing but "." and separators would name the destination itself.
        if (location == destination) throw FormatError();
        ExtractFile(reader, location, header.contentLength, block);
        SetModificationTime(location, ConstData(header.time, header.timeLength));
    }
    // One flush for every file, in place of one per file, which would cost
    // several times the writing.
    FileUtilities::FlushFileSystem(destination);
}

void ArchiveReader(const FileLocation& archive, const FileLocation& destination, uint64_t byteLimit) {
    const FileReadingPath file(archive);
    CompressedFileReader reader(file, byteLimit == 0 ? CompressedFileReader::cNoByteLimit : byteLimit);
    ReadArchive(reader, destination);
}

bool ArchivedReservedName(ConstData name) {
    static const char* const cReservedNames[] = {"Index.txt", "Archive.dat", "Index.tmp"};
    if (!name.IsEmpty() && name[0] == '_') return true;
    for (const char* reserved : cReservedNames) {
        const uint32_t length = static_cast<uint32_t>(std::strlen(reserved));
        if (name.Length() == length && CompareIgnoreCaseN(name.Chars(), reserved, length) == 0) return true;
    }
    return false;
}
