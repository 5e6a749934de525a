// JobRetryState: the persisted retry record of one download job directory,
// which spaces out the attempts of a job whose transfers keep failing for
// reasons that may pass. The file "retry" in the job directory holds three
// big-endian u32 words, no header: the format word (always 16), the retry
// count and the minute (since 1970-01-01 00:00:00 UTC) of the last recorded
// failure. A missing or short file reads as 16, 0, 0; the format word is
// not checked. The file is replaced whole (written to a flushed temporary
// file and renamed over the old one), so a crash never leaves it cut short.
//
// The record refers to the job directory it was made from; one thread at a
// time per record (the job's thread while it runs, else the main thread).
// "Now" is the process's clock (Instant::Now).
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/time/Instant.h"

class JobRetryState {
public:
    static constexpr uint32_t cFormatWord = 16;
    static constexpr uint32_t cRecordSize = 12;
    static constexpr const char* cFileName = "retry";

    // A record of 16, 0, 0 for the job directory (kept by reference).
    explicit JobRetryState(const FileLocation& jobDirectory);
    // The directory must outlive the record.
    explicit JobRetryState(FileLocation&&) = delete;

    // Reads the file into the record; false, and the record 16, 0, 0, when
    // it is missing or shorter than 12 bytes. Throws nothing.
    bool ReadRetryData();
    // Writes the record through a temporary file; errors are ignored.
    void WriteRetryData();
    // Removes the file; errors are ignored.
    void DeleteRetryState();

    // Whether another attempt may start: true when the file cannot be read;
    // otherwise the interval in force (interval doubled count - 1 times, cut
    // to maximum) is written to inForce, and the answer is true when it has
    // passed since the recorded minute or when the recorded minute lies at
    // or past now + inForce (the clock went back).
    bool TimeToRetry(uint32_t interval, uint32_t maximum, uint32_t& inForce);

    uint32_t GetFormat() const { return m_format; }
    uint32_t GetCount() const { return m_count; }
    uint32_t GetMinutes() const { return m_minutes; }
    void SetCount(uint32_t count) { m_count = count; }
    void SetMinutes(uint32_t minutes) { m_minutes = minutes; }

    // The record of the 12 bytes of a retry file: false, and 16, 0, 0, when
    // fewer than 12 bytes are given; bytes after the twelfth are ignored.
    static bool Decode(ConstData bytes, uint32_t& format, uint32_t& count, uint32_t& minutes);
    // The 12 bytes of a record into out.
    static void Encode(uint32_t format, uint32_t count, uint32_t minutes, unsigned char out[cRecordSize]);

    // The current time in whole minutes since 1970, by the process clock.
    static uint32_t NowMinutes();

private:
    FileLocation Location() const;

    const FileLocation& m_jobDirectory;
    uint32_t m_format = cFormatWord;
    uint32_t m_count = 0;
    uint32_t m_minutes = 0;
};

