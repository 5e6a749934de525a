// The positioned pull reader of an open path: every read names its own
// offset (pread), so readers and writers sharing one path each keep their
// own position. The path is not owned and must outlive the reader; one
// thread at a time.
#pragma once

#include <cstdint>

#include "foundation/streams/DataReader.h"
#include "runtime/files/FileReadingPath.h"

class FileReader : public DataReader {
public:
    FileReader() = default;
    FileReader(const FileReadingPath& path, uint64_t offset);
    // Takes the path, sets the position and notes the path's length.
    void Start(const FileReadingPath& path, uint64_t offset);

    uint64_t Position() const { return m_position; }
    void SetPosition(uint64_t position) { m_position = position; }
    uint64_t LengthAtStart() const { return m_lengthAtStart; }

    // For a file of known length: the position is below the length, asked
    // anew each time. Without a length: whether a byte can be read at the
    // position (remembered until the next read); the end once met stays.
    bool Unfinished() const override;
    bool Finished() const override { return !Unfinished(); }

    // One read at the position into the cursor's room; the position and the
    // cursor advance by what was read. At the end 0 bytes are read, no error.
    // Failures map through ThrowError.
    void operator>>(Buffer& cursor) override;
    // Fills the whole span; EndOfFileError when the file ends first (the
    // position has advanced by what was read). An empty span does nothing.
    void operator>>(Data span) override;

    // Reads the bytes at the position into span without moving (one read);
    // returns how many came, 0 at the end. Failures map through ThrowError.
    uint32_t Peek(Data span) const;

    // EPERM/EACCES FilePermissionError, EINVAL FileSeekError, the short read
    // (FileErrors::cShortRead) EndOfFileError, every other number FileIOError.
    static void ThrowError(int error);

private:
    const FileReadingPath* m_path = nullptr;
    uint64_t m_position = 0;
    uint64_t m_lengthAtStart = 0;
    mutable byte m_peekByte = 0;
    mutable bool m_peeked = false;
    mutable bool m_atEnd = false;
};
