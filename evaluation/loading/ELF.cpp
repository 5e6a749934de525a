#include "evaluation/loading/ELF.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>

#include "foundation/bytes/ByteOrder.h"
#include "foundation/containers/ScopeExit.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileSystemCalls.h"

namespace {

// The part of the file header read before anything else: every field that
// locates the section header table lies in its first 64 bytes.
constexpr uint32_t cHeaderBytes = 64;
constexpr byte cMagic[4] = {0x7F, 'E', 'L', 'F'};
constexpr uint32_t cClassOffset = 4;
constexpr uint32_t cDataOffset = 5;
constexpr uint32_t cVersionOffset = 6;
constexpr byte cClass32 = 1;
constexpr byte cClass64 = 2;
constexpr byte cBigEndianData = 2;

struct HeaderLayout {
    uint32_t sectionHeaderOffset;
    unsigned sectionHeaderOffsetWidth;
    uint32_t sectionHeaderSize;
    uint32_t sectionCount;
    uint32_t sectionNameIndex;
    // Inside one section header.
    uint32_t nameOffset;
    uint32_t offset;
    uint32_t size;
    unsigned widthOfOffsetAndSize;
};

constexpr HeaderLayout cLayout32 = {32, 4, 46, 48, 50, 0, 16, 20, 4};
constexpr HeaderLayout cLayout64 = {40, 8, 58, 60, 62, 0, 24, 32, 8};

const HeaderLayout& LayoutOf(bool is64Bit) { return is64Bit ? cLayout64 : cLayout32; }

}  // namespace

ELF::~ELF() = default;

void ELF::Close() { m_file.Reset(); }

template <unsigned W>
uint64_t ELF::Field(ConstData bytes, uint64_t offset) const {
    if (offset > bytes.Length() || W > bytes.Length() - offset) throw ResourceError();
    uint64_t value = 0;
    ConstData at = bytes.From(static_cast<uint32_t>(offset));
    if (m_bigEndian) {
        at >> BigEndian<W>(value);
    } else {
        at >> LittleEndian<W>(value);
    }
    return value;
}

std::unique_ptr<byte[]> ELF::ReadAt(uint64_t offset, uint64_t count) {
    if (offset > m_fileLength || count > m_fileLength - offset) throw ResourceError();
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) throw ResourceError();
    std::unique_ptr<byte[]> bytes(new byte[count ? count : 1]);
    ReadExactly(bytes.get(), offset, count);
    return bytes;
}

void ELF::ReadExactly(byte* into, uint64_t offset, uint64_t count) {
    while (count != 0) {
        const ssize_t got = FileSystemCalls::The().PRead(m_file.Get(), into, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        // An error, or the end before the bytes the headers promised: the
        // file changed under us or lies about its layout.
        if (got <= 0) throw ResourceError();
        into += got;
        offset += static_cast<uint64_t>(got);
        count -= static_cast<uint64_t>(got);
    }
}

void ELF::Open(const char* path) {
    if (m_file.IsOpen()) throw ResourceError();
    if (!path) throw ResourceError();
    FileDescriptor file(RETRY_open(path, O_RDONLY));
    if (!file.IsOpen()) throw ResourceError();
    m_file = std::move(file);
    // A file refused half-way is not left open for FindSection.
    ScopeExit closeUnlessRead([this] { Close(); });

    struct stat status {};
    if (FileSystemCalls::The().FStat(m_file.Get(), &status) != 0) throw ResourceError();
    if (status.st_size < 0) throw ResourceError();
    m_fileLength = static_cast<uint64_t>(status.st_size);
    if (m_fileLength < cHeaderBytes) throw ResourceError();

    byte header[cHeaderBytes];
    ReadExactly(header, 0, sizeof header);
    if (std::memcmp(header, cMagic, sizeof cMagic) != 0) throw ResourceError();
    byte elfClass = header[cClassOffset];
    if (elfClass != cClass32 && elfClass != cClass64) throw ResourceError();
    if (header[cVersionOffset] == 0) throw ResourceError();
    m_is64Bit = elfClass == cClass64;
    m_bigEndian = header[cDataOffset] == cBigEndianData;

    const HeaderLayout& layout = LayoutOf(m_is64Bit);
    ConstData bytes(header, cHeaderBytes);
    m_sectionHeaderOffset = layout.sectionHeaderOffsetWidth == 8 ? Field<8>(bytes, layout.sectionHeaderOffset)
                                                                  : Field<4>(bytes, layout.sectionHeaderOffset);
    m_sectionHeaderSize = static_cast<uint16_t>(Field<2>(bytes, layout.sectionHeaderSize));
    m_sectionCount = static_cast<uint16_t>(Field<2>(bytes, layout.sectionCount));
    m_sectionNameIndex = static_cast<uint16_t>(Field<2>(bytes, layout.sectionNameIndex));
    if (m_sectionCount > cMaxSections || m_sectionHeaderSize > cMaxSectionHeaderSize) throw ResourceError();
    closeUnlessRead.Release();
}

void ELF::SectionPlace(uint32_t i, uint64_t& offset, uint64_t& size) const {
    const HeaderLayout& layout = LayoutOf(m_is64Bit);
    ConstData table(m_sectionHeaders.get(), static_cast<uint32_t>(m_sectionCount) * m_sectionHeaderSize);
    uint64_t header = static_cast<uint64_t>(i) * m_sectionHeaderSize;
    // A header shorter than the fields read from it would reach into the next one.
    if (m_sectionHeaderSize < layout.size + layout.widthOfOffsetAndSize) throw ResourceError();
    if (layout.widthOfOffsetAndSize == 8) {
        offset = Field<8>(table, header + layout.offset);
        size = Field<8>(table, header + layout.size);
        return;
    }
    offset = Field<4>(table, header + layout.offset);
    size = Field<4>(table, header + layout.size);
}

ConstData ELF::FindSection(const char* name) {
    if (!m_file.IsOpen() || !name) throw ResourceError();
    if (m_sectionHeaderOffset == 0 || m_sectionCount == 0 || m_sectionHeaderSize == 0) throw ResourceError();

    uint64_t tableSize = static_cast<uint64_t>(m_sectionCount) * m_sectionHeaderSize;
    m_sectionHeaders = ReadAt(m_sectionHeaderOffset, tableSize);
    if (m_sectionNameIndex >= m_sectionCount) throw ResourceError();

    uint64_t namesOffset = 0;
    SectionPlace(m_sectionNameIndex, namesOffset, m_sectionNamesSize);
    m_sectionNames = ReadAt(namesOffset, m_sectionNamesSize);

    const HeaderLayout& layout = LayoutOf(m_is64Bit);
    ConstData table(m_sectionHeaders.get(), static_cast<uint32_t>(tableSize));
    size_t wantedLength = std::strlen(name);
    for (uint32_t i = 0; i < m_sectionCount; ++i) {
        uint64_t nameOffset = Field<4>(table, static_cast<uint64_t>(i) * m_sectionHeaderSize + layout.nameOffset);
        // A name must start inside the string table and end with its NUL
        // there; an offset at the table's end or a name running off it marks
        // a damaged (or hostile) file, which is refused as a whole.
        if (nameOffset >= m_sectionNamesSize) throw ResourceError();
        const byte* text = m_sectionNames.get() + nameOffset;
        uint64_t room = m_sectionNamesSize - nameOffset;
        const void* nul = std::memchr(text, 0, room);
        if (!nul) throw ResourceError();
        size_t length = static_cast<const byte*>(nul) - text;
        if (length != wantedLength || std::memcmp(text, name, length) != 0) continue;

        uint64_t offset = 0;
        SectionPlace(i, offset, m_sectionSize);
        if (m_sectionSize == 0 || m_sectionSize > UINT32_MAX) throw ResourceError();
        m_section = ReadAt(offset, m_sectionSize);
        Close();
        return ConstData(m_section.get(), static_cast<uint32_t>(m_sectionSize));
    }
    throw ResourceError();
}
