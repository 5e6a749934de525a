// MemoryFile: a text (property questions, answers) held in memory up to its
// capacity and spilled to a file once it grows past it: the buffer's bytes
// and everything after them then go to the spill file. Written with <<,
// read back with Start and >>. The file stays only when WriteToFile was
// called; otherwise the destructor removes it. Owns its buffer and spill
// file; the spill location is not owned and must outlive the object. One
// thread at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/bytes/ConstData.h"
#include "foundation/strings/FileLocation.h"
#include "runtime/files/FileWritingPath.h"

class MemoryFile {
public:
    // A capacity of 0 counts as 1.
    MemoryFile(const FileLocation& spillLocation, uint32_t capacity);
    // Flushes (when written) and closes the spill file, and removes it when
    // WriteToFile was never called; throws nothing.
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Appends at the position. Bytes that do not fit in the room left in
    // memory spill everything to the file. A failure while the spill file is
    // written closes and removes it and passes the file layer's exception on.
    MemoryFile& operator<<(ConstData bytes);
    // Back to the start for reading (or rewriting).
    void Start() { m_position = 0; }
    // Reads at the position into the buffer's room and advances. In memory,
    // at the end: EndOfFileError; spilled, the file layer's reading (0 bytes
    // at the end).
    void operator>>(Buffer& out);
    bool Finished() const { return m_position >= m_length; }
    bool Unfinished() const { return m_position < m_length; }
    uint32_t Length() const { return m_length; }
    bool Spilled() const { return m_file.IsOpen(); }
    // Puts the whole text in the file (spilling it when still in memory),
    // flushes and closes it; the file then stays.
    void WriteToFile();

private:
    void Spill();
    void WriteAt(ConstData bytes);
    void AbandonFile();

    const FileLocation* m_location;
    uint32_t m_position = 0;
    uint32_t m_length = 0;
    std::unique_ptr<byte[]> m_buffer;
    uint32_t m_capacity;
    FileWritingPath m_file;
    bool m_written = false;
};
