// CompressedFileReadingLoop: walks the plain bytes of a compressed container
// file in chunks of a caller's buffer:
//   for (CompressedFileReadingLoop loop(buffer, path, limit); loop.Unfinished(); ++loop) use(loop.Chunk());
// A chunk may be empty while zlib waits for more input. The buffer and the
// path belong to the caller and must outlive the loop. One thread at a time;
// throws what CompressedFileReader throws.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "formats/container/CompressedFileReader.h"

class CompressedFileReadingLoop {
public:
    explicit CompressedFileReadingLoop(Data buffer) : m_buffer(buffer) {}
    CompressedFileReadingLoop(Data buffer, const FileReadingPath& path, uint64_t byteLimit) : m_buffer(buffer) {
        Start(path, byteLimit);
    }

    // Starts the reader on the path and reads the first chunk.
    void Start(const FileReadingPath& path, uint64_t byteLimit);
    CompressedFileReadingLoop& operator++();
    bool Unfinished() const { return !m_chunk.IsEmpty() || m_reader.Unfinished(); }
    ConstData Chunk() const { return m_chunk; }
    const CompressedFileReader& Reader() const { return m_reader; }

private:
    void Read();

    Data m_buffer;
    ConstData m_chunk;
    CompressedFileReader m_reader;
};
