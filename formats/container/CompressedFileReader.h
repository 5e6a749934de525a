// CompressedFileReader: a DataReader of the plain bytes of a compressed
// container ("##SC001", see CompressedFileSignature.h) read from a file or
// from another DataReader. Containers come from relays, so every reader runs
// with a byte limit: the most plain bytes it may yield (cNoByteLimit only for
// the agent's own files). Past it the read throws UntrustedByteLimitExceeded
// before the excess is produced, so a small container cannot fill the disk.
// Input moves in 32 KiB blocks held inside the object. The checksum slot is
// not tested; callers that need integrity check a digest of what they read.
// The source and path are not owned. One thread at a time.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "foundation/streams/DataReader.h"
#include "foundation/streams/ZlibFilter.h"
#include "formats/container/CompressedFileErrors.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"

class CompressedFileReader : public DataReader {
public:
    static constexpr uint64_t cNoByteLimit = std::numeric_limits<uint64_t>::max();
    static constexpr uint32_t cInputSize = 32768;

    CompressedFileReader() = default;
    // Start at once; throw as Start does.
    CompressedFileReader(const FileReadingPath& path, uint64_t byteLimit);
    CompressedFileReader(DataReader& source, uint64_t byteLimit);
    CompressedFileReader(const CompressedFileReader&) = delete;
    CompressedFileReader& operator=(const CompressedFileReader&) = delete;

    // Starts on the source and returns the reader; throws as Start does.
    DataReader& operator()(DataReader& source, uint64_t byteLimit) {
        Start(source, byteLimit);
        return *this;
    }

    // Reads the 12 header bytes before any data: FileStartingBytesNotRecognized
    // for a wrong signature; a source shorter than 12 bytes ends with its own
    // failure (NoMoreData, or the file layer's end-of-file error). ZlibInitError.
    void Start(const FileReadingPath& path, uint64_t byteLimit);
    void Start(DataReader& source, uint64_t byteLimit);

    // The source is finished, all of its bytes were inflated, and the zlib
    // stream has ended (or there was none: the empty container).
    bool Finished() const override;
    using DataReader::operator>>;
    // Produces what is available (perhaps nothing) into the buffer.
    // Throws UntrustedByteLimitExceeded past the limit, ZlibError for a
    // corrupt stream, for bytes after its end and for a stream cut off by
    // the end of the source; the source's errors pass out.
    void operator>>(Buffer& out) override;

    uint64_t ByteLimit() const { return m_byteLimit; }
    // Plain bytes produced so far.
    uint64_t Produced() const { return m_decompressor ? m_decompressor->TotalOut() : 0; }

private:
    bool StreamEnded() const { return m_streamBegan && m_decompressor->LastResult() == Z_STREAM_END; }
    void Inflate(Buffer& out);

    std::optional<ZlibFilter> m_decompressor;
    FileReader m_fileReader;
    byte m_input[cInputSize];
    ConstBuffer m_buffered;
    uint64_t m_byteLimit = 0;
    DataReader* m_source = nullptr;
    bool m_streamBegan = false;
};
