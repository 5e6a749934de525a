// ArrivingArchiveUnpacker: unpacks a full-site archive on a thread of its own
// while the calling thread is still downloading it into its file, so that
// inflating, hashing and writing the entries overlaps the transfer instead of
// following it. The caller makes it before the download (the archive file
// must not exist yet), ends it with the download's outcome and learns whether
// the unpacking took the whole archive and kept every entry it unpacked; when
// it did not, the caller unpacks the finished file the plain way
// (SiteArchiveUnpacker::ExtractFiles), which stays the reference. Entries
// kept before a failure stay staged: each one matched its listed SHA-1.
// The check is used on the unpacking thread until End returns and must be
// safe there (the calling thread only waits for its download meanwhile).
#pragma once

#include <cstdint>
#include <thread>

#include "foundation/strings/FileLocation.h"
#include "sites/gathering/ArrivingFileReader.h"
#include "sites/gathering/SiteArchiveUnpacker.h"

class ArrivingArchiveUnpacker {
public:
    // Starts the thread; std::system_error when it cannot start (nothing is
    // left behind). byteLimit and flushes as SiteArchiveUnpacker's.
    ArrivingArchiveUnpacker(const FileLocation& stagingDirectory, uint64_t byteLimit, const FileLocation& archive,
                            StagedEntryCheck& check, FileFlushQueue* flushes = nullptr);
    ArrivingArchiveUnpacker(const ArrivingArchiveUnpacker&) = delete;
    ArrivingArchiveUnpacker& operator=(const ArrivingArchiveUnpacker&) = delete;
    // Ends as a failed download would, if End was not called.
    ~ArrivingArchiveUnpacker();

    // The download has ended and closed the file; whole: it succeeded.
    // Waits for the unpacking; true when it read the whole archive to its
    // end record and kept every entry it unpacked. Later calls return the
    // same.
    bool End(bool whole);

private:
    void Run();

    SiteArchiveUnpacker m_unpacker;
    FileLocation m_archive;
    StagedEntryCheck& m_check;
    ArrivingFileReader m_arriving;
    // Written by the thread, read after the join.
    bool m_complete = false;
    std::thread m_thread;
};
