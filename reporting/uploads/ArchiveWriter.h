// ArchiveWriter: writes the archive stream, a sequence of '_'-marked entry
// records (name, modification time text, little-endian content length,
// content) closed by the end mark '_' 0, into a DataReceiver; ArchiveReader.h
// reads it back. Into a file the stream goes through the compressed container
// ("##SC001"). Start is sent at construction. Neither the file nor the
// receiver is owned; one thread at a time. An error leaves a partial stream
// behind, which the caller discards.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/streams/DataReceiver.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/time/Instant.h"
#include "formats/container/CompressedFileWriter.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/files/FileWritingPath.h"

// A folder entry whose name does not end with a separator, a name longer
// than 254 bytes, a file of 4294967295 bytes or more.
ZIV_EXCEPTION_CLASS(ArchiveWriterError, DebuggableException);

class ArchiveWriter {
public:
    // Names of at most this many bytes fit the one-byte length (name plus its zero).
    static constexpr uint32_t cMaxNameLength = 254;

    // Into the open file from offset 0, compressed; throws what the container
    // writer's Start throws.
    explicit ArchiveWriter(const FileWritingPath& file);
    // Into the receiver unchanged; throws what its Start throws.
    explicit ArchiveWriter(DataReceiver& output);
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // One entry record for the file or folder at the location (a folder's
    // name ends with '/' or '\'), its content streamed after the header.
    // ArchiveWriterError as above; file and receiver errors pass out.
    void AddFile(const FileLocation& location, ConstData name, Instant modified);
    // The end mark, then ReceiveEnd; receiver errors pass out.
    void End();

private:
    void WriteHeader(ConstData name, Instant modified, uint32_t length);
    void WriteContent(const FileReadingPath& file, uint64_t length);

    CompressedFileWriter m_compressor;
    DataReceiver* m_output = nullptr;
    // The content of a file passes through here, made at the first file.
    std::vector<byte> m_block;
};
