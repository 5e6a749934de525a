// ArchiveManager: the process-wide archive manager. It gathers the file sets
// named in the client settings, builds an archive of their new or changed
// files (with an index of every file) in the archive folder's "Next", hands
// it to the upload buffer, and once the upload manager has sent it, merges
// "Next" into "Last" so the next archive carries only what changed since.
// The singleton owns its working locations and its state; main thread only
// (the upload manager's worker only reads the buffer files it is handed).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/strings/FileLocation.h"

class UploadManager;

class ArchiveManager {
public:
    // Built on first use (working folders made, state read from disk),
    // destroyed at process exit. Never throws: a failing start leaves the
    // manager waiting for its next archive.
    static ArchiveManager& The();

    // The periodic step of the service loop: acts at most once a minute,
    // resolves an archive the upload manager has sent and, in periodic
    // mode, builds and submits the archive of a new interval. A computer
    // id of 0 does nothing. Never throws (a failed build empties "Next"
    // and waits for the next interval).
    void DoWork(uint64_t computerId, UploadManager& uploads, bool uploadPaused);

    // Builds and submits an archive at once (the "archive now" command):
    // "" on success, else the refusal or failure text. Never throws.
    std::string ArchiveNow(uint64_t computerId);

    // When the folder holds an "Index.txt", deletes every file of it that
    // is neither reserved nor named in that index. Any error ends it
    // quietly; never throws.
    static void ArchiveCleanupFolder(const FileLocation& folder);

private:
    ArchiveManager();
};
