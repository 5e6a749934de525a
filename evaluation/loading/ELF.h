// ELF: the minimal reader of ELF object files behind the version blocks: the
// file header, the section header table and the section-name string table,
// enough to find one section by name and read its bytes. Both classes (32-
// and 64-bit) and both byte orders are read, every field in the byte order
// the file declares. Tables are bounded (at most 100 sections, headers of at
// most 100 bytes) and every offset is checked against the file's length
// before anything is read or allocated, so a damaged file gives
// ResourceError, never a read outside the bytes read. The file is read
// through the file layer (FileSystemCalls), held by a FileDescriptor from
// Open until FindSection has read its section. One thread.
#pragma once

#include <cstdint>
#include <memory>

#include "evaluation/loading/ObjectFile.h"
#include "runtime/files/FileDescriptor.h"

class ELF : public ObjectFile {
public:
    static constexpr uint32_t cMaxSections = 100;
    static constexpr uint32_t cMaxSectionHeaderSize = 100;

    ELF() = default;
    ~ELF() override;
    ELF(const ELF&) = delete;
    ELF& operator=(const ELF&) = delete;

    // Already open, missing or unreadable, not ELF (magic, class 1 or 2,
    // version not 0), shorter than 64 bytes, or more than 100 sections or
    // section headers longer than 100 bytes: ResourceError.
    void Open(const char* path) override;
    ConstData FindSection(const char* name) override;

    bool IsBigEndian() const { return m_bigEndian; }
    bool Is64Bit() const { return m_is64Bit; }

private:
    // The field of W bytes at offset in bytes, in the file's byte order;
    // ResourceError when it does not lie inside.
    template <unsigned W>
    uint64_t Field(ConstData bytes, uint64_t offset) const;
    // count bytes from offset of the file into a new buffer; ResourceError
    // when they do not all lie inside the file or cannot be read.
    std::unique_ptr<byte[]> ReadAt(uint64_t offset, uint64_t count);
    // count bytes from offset into into, across short and interrupted reads;
    // ResourceError on a read error or an early end.
    void ReadExactly(byte* into, uint64_t offset, uint64_t count);
    // Offset and size of section i of the header table.
    void SectionPlace(uint32_t i, uint64_t& offset, uint64_t& size) const;
    void Close();

    FileDescriptor m_file;
    std::unique_ptr<byte[]> m_section;
    uint64_t m_sectionSize = 0;
    bool m_bigEndian = false;
    bool m_is64Bit = false;
    std::unique_ptr<byte[]> m_sectionHeaders;
    std::unique_ptr<byte[]> m_sectionNames;
    uint64_t m_sectionNamesSize = 0;
    uint64_t m_sectionHeaderOffset = 0;
    uint16_t m_sectionNameIndex = 0;
    uint16_t m_sectionCount = 0;
    uint16_t m_sectionHeaderSize = 0;
    uint64_t m_fileLength = 0;
};
