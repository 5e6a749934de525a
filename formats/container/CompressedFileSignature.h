// The 8 bytes that begin every compressed container: "##SC001" and a 0x00.
// The container is those bytes, a 4-byte checksum slot (CRC-32/BZIP2 of the
// plain data, big-endian, or 0 when the writer could not rewrite its output)
// and one zlib stream of the data (absent when the data is empty).
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"

inline constexpr uint32_t cCompressedFileSignatureLength = 8;
inline constexpr uint32_t cCompressedFileHeaderLength = 12;
// Offset of the checksum slot.
inline constexpr uint32_t cCompressedFileChecksumOffset = 8;

ConstData CompressedFileSignature();
