#include "reporting/uploads/ArchiveWriter.h"

#include <algorithm>

#include "foundation/bytes/ByteOrder.h"
#include "foundation/time/TimeObject.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"

namespace {

constexpr byte cRecordMark = '_';
// The time text's length is one byte.
constexpr uint32_t cMaxTimeTextLength = 255;
// The content length is four bytes; its top value is never a length.
constexpr uint64_t cMaxContentLength = 0xFFFFFFFEu;
// The largest header: mark, name length, name and its zero, time length and
// text, content length.
constexpr uint32_t cMaxHeaderLength = 2 + ArchiveWriter::cMaxNameLength + 1 + 1 + cMaxTimeTextLength + 4;

bool EndsWithSeparator(ConstData name) {
    return !name.IsEmpty() && (name[name.Length() - 1] == '/' || name[name.Length() - 1] == '\\');
}

}  // namespace

ArchiveWriter::ArchiveWriter(const FileWritingPath& file) : m_output(&m_compressor(file, 0)) { m_output->Start(); }

ArchiveWriter::ArchiveWriter(DataReceiver& output) : m_output(&output) { m_output->Start(); }

void ArchiveWriter::AddFile(const FileLocation& location, ConstData name, Instant modified) {
    FileItem item(location);
    if (item.IsDirectory()) {
        if (!EndsWithSeparator(name)) throw ArchiveWriterError();
        if (name.Length() > cMaxNameLength) throw ArchiveWriterError();
        WriteHeader(name, modified, 0);
        return;
    }
    if (name.Length() > cMaxNameLength) throw ArchiveWriterError();
    // The length of the open file, so that what is streamed is what was announced.
    FileReadingPath file(location);
    const uint64_t length = file.Length();
    if (length > cMaxContentLength) throw ArchiveWriterError();
    WriteHeader(name, modified, static_cast<uint32_t>(length));
    WriteContent(file, length);
}

void ArchiveWriter::End() {
    const byte endMark[2] = {cRecordMark, 0};
    m_output->Receive(ConstData(endMark, 2));
    m_output->ReceiveEnd();
}

void ArchiveWriter::WriteHeader(ConstData name, Instant modified, uint32_t length) {
    byte time[cMaxTimeTextLength];
    Buffer timeText(Data(time, cMaxTimeTextLength));
    timeText << TimeObject(modified, TimeZone(0));

    byte header[cMaxHeaderLength];
    Buffer out(Data(header, cMaxHeaderLength));
    out << cRecordMark << static_cast<byte>(name.Length() + 1) << name << static_cast<byte>(0);
    out << static_cast<byte>(timeText.UsedLength()) << timeText.Used();
    out << LittleEndian<4>(length);
    m_output->Receive(out.Used());
}

void ArchiveWriter::WriteContent(const FileReadingPath& file, uint64_t length) {
    // Large blocks keep the per-call cost of the compressor and the file small.
    static constexpr uint32_t cBlockSize = 65536;
    if (m_block.empty()) m_block.resize(cBlockSize);
    FileReader reader(file, 0);
    for (uint64_t remaining = length; remaining > 0;) {
        const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(remaining, cBlockSize));
        Data block(m_block.data(), count);
        // A file that shrank since its length was taken throws EndOfFileError.
        reader >> block;
        m_output->Receive(ConstData(block));
        remaining -= count;
    }
}
