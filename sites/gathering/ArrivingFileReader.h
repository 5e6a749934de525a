// ArrivingFileReader: a DataReader of a file that another thread of this
// process is still writing from its start, as a download writes its target:
// it reads what has arrived and, at the end of that, waits until more comes
// or the writer says it has stopped. The file must not exist before the
// writer makes it (a file already there would be read as the first bytes).
// The reading belongs to one thread; End is the writer's side and may be
// called from any thread. The writer's progress is seen through the file's
// length alone (a stdio stream tells nothing else), so a waiting read looks
// again every 100 microseconds, or as soon as End is called.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "foundation/streams/DataReader.h"
#include "foundation/strings/FileLocation.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"

// The writer stopped without writing the whole file.
ZIV_EXCEPTION_CLASS(ArrivalCutShort, DebuggableException);
// The file became shorter than what was already read: the writer started it
// over, and the bytes read no longer belong together.
ZIV_EXCEPTION_CLASS(ArrivalStartedOver, DebuggableException);

class ArrivingFileReader : public DataReader {
public:
    explicit ArrivingFileReader(const FileLocation& file) : m_location(file) {}
    ArrivingFileReader(const ArrivingFileReader&) = delete;
    ArrivingFileReader& operator=(const ArrivingFileReader&) = delete;

    // The writer has stopped and closed the file; whole: it holds everything
    // it was to hold. Wakes a waiting read. Only the first call counts.
    void End(bool whole);

    // The writer ended whole and every byte of the file was read.
    bool Finished() const override;
    using DataReader::operator>>;
    // Reads what has arrived into the buffer's room, waiting while nothing
    // has and the writer goes on; reads nothing once Finished. Throws
    // ArrivalCutShort at the end of a file the writer did not finish,
    // ArrivalStartedOver for a file that shrank, and the file layer's errors.
    void operator>>(Buffer& buffer) override;

    // Bytes read so far.
    uint64_t Position() const { return m_reader.Position(); }

private:
    bool Open();

    FileLocation m_location;
    FileReadingPath m_path;
    FileReader m_reader;
    // Guard the writer's side.
    mutable std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_end = false;
    bool m_whole = false;
    uint64_t m_finalLength = 0;
};
