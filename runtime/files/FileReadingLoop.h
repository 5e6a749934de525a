// Cuts a file, or a byte range of it, into chunks of a caller's buffer:
//   for (FileReadingLoop loop(buffer, path, from); loop.Remaining() > 0; ++loop) use(loop.Chunk());
// The buffer and the path belong to the caller and must outlive the loop.
// Counts are 64-bit, so a file of 2 GiB or more is read in full. One thread.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/bytes/Range.h"
#include "runtime/files/FileReader.h"

class FileReadingLoop {
public:
    // Not started: nothing remains.
    explicit FileReadingLoop(Data buffer) : m_buffer(buffer) {}
    // Construct and Start; throw as Start does.
    FileReadingLoop(Data buffer, const FileReadingPath& path, uint64_t from);
    FileReadingLoop(Data buffer, const FileReadingPath& path, uint64_t from, uint64_t to);
    FileReadingLoop(Data buffer, const FileReadingPath& path, Range<uint64_t> range);

    // Reads [from, to), the first chunk at once when the range is not empty
    // (to at or below from delivers nothing and reads nothing).
    void Start(const FileReadingPath& path, uint64_t from, uint64_t to);
    // Reads from from to the path's length.
    void Start(const FileReadingPath& path, uint64_t from);
    void Start(const FileReadingPath& path, Range<uint64_t> range) { Start(path, range.begin, range.end); }

    // The bytes still to deliver, the current chunk included.
    uint64_t Remaining() const { return m_remaining; }
    bool Unfinished() const { return m_remaining > 0; }
    // The bytes read last, inside the caller's buffer.
    ConstData Chunk() const { return m_chunk; }
    const FileReader& Reader() const { return m_reader; }

    // Moves past the current chunk and reads the next one while bytes remain.
    // FileReadingLoopEndOfFileError when bytes remain but the file has ended;
    // read failures as FileReader's.
    FileReadingLoop& operator++();

private:
    void ReadChunk();

    Data m_buffer;
    FileReader m_reader;
    ConstData m_chunk;
    uint64_t m_remaining = 0;
};
