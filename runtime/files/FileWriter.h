// The positioned writer of an open writing path: every write names its own
// offset (pwrite) and partial writes are continued until every byte is
// stored. The path is not owned and must outlive the writer; one thread at a
// time.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/streams/DataWriter.h"
#include "runtime/files/FileWritingPath.h"

// A DataWriter, so fields can be written directly: writer << BigEndian<4>(n).
class FileWriter : public DataWriter {
public:
    FileWriter() = default;
    FileWriter(const FileWritingPath& path, uint64_t offset);
    void Start(const FileWritingPath& path, uint64_t offset);

    uint64_t Position() const { return m_position; }
    void SetPosition(uint64_t position) { m_position = position; }

    // Writes every byte at the position, which advances by each partial write.
    // Failures map through ThrowError; the position then stands after the
    // bytes that were written.
    FileWriter& operator<<(ConstData data) override;
    // Writes the cursor's unread bytes; the cursor is left as it was.
    FileWriter& operator<<(const ConstBuffer& cursor);

    // As FileWritingPath::ThrowError, and EINVAL gives FileSeekError.
    static void ThrowError(int error);

private:
    const FileWritingPath* m_path = nullptr;
    uint64_t m_position = 0;
};
