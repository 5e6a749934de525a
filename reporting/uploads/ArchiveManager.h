// ArchiveManager: the process-wide archive manager. It gathers the file sets
// named in the client settings ("_ZIVClient_ArchiveManager_FileSet-<name>"),
// builds an archive of their new or changed files, with an index of every
// file, in the archive folder's "Next", hands it to the upload buffer, and
// once the upload manager has sent it merges "Next" into "Last", so that the
// next archive carries only what changed since. The manager owns its working
// folders and its state; its progress lives on disk (the files in "Next" and
// the buffer), so a restart resumes a hand-over or discards a half-built
// archive. Main thread only; the upload manager's worker only reads buffer
// files once they have their final name.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/strings/FileLocation.h"
#include "foundation/time/Instant.h"

class UploadManager;
class STDFileList;

class ArchiveManager {
public:
    enum ArchiveState : uint32_t {
        e_collectingFiles = 0,           // "Index.tmp" in Next, no "Archive.dat"
        e_writingArchive = 1,            // "Index.tmp" and "Archive.dat"
        e_submittingArchive = 2,         // "Index.txt" and "Archive.dat"
        e_waitingForArchiveToGoOut = 3,  // "Index.txt" only, the archive in the buffer
        e_archiveWentOut = 4,            // "Index.txt" only, the archive gone from the buffer
        e_waitingToMakeNextArchive = 5,  // no index in Next
    };
    // The agent's manager, built on first use over the storage layout then
    // set, and never destroyed (ProcessWide).
    static ArchiveManager& The();

    // Makes the folders "Archive", "Archive/Last" and "Archive/Next" in the
    // global data folder, writes the upload buffer folder into
    // `_ZIVClient_UploadManager_BufferDirectory` and reads the state from
    // disk; an unfinished build is discarded (Next emptied). Never throws:
    // any failure leaves the state e_waitingToMakeNextArchive. Tests make
    // their own managers over their own storage; the time is the process's
    // clock (Instant::Now).
    ArchiveManager();
    ArchiveManager(const ArchiveManager&) = delete;
    ArchiveManager& operator=(const ArchiveManager&) = delete;

    // The periodic step of the service loop: acts at most once a minute (a
    // last run in the future counts as due), resolves an archive the upload
    // manager has sent and, in periodic mode (operating mode 1), builds and
    // submits the archive of a new interval, replacing one still waiting in
    // the buffer unless the upload manager is sending it. A computer id of
    // 0 does nothing; a paused upload worker stops it before building.
    // Never throws: a failed build empties Next and waits for the next
    // interval.
    void DoWork(uint64_t computerId, UploadManager& uploads, bool uploadPaused);

    // Builds and submits an archive at once (the "archive now" command) in
    // manual mode (operating mode 2): "" on success, else the refusal or
    // failure text ("No valid computer id", the manual-mode and the
    // still-queued refusals, the build and submit failures followed by the
    // error's diagnostic text). Never throws.
    std::string ArchiveNow(uint64_t computerId);

    // When the folder holds an "Index.txt", deletes every file of it that
    // is neither reserved (ArchivedReservedName) nor named in that index
    // (names compared without regard to case). Any error (an unreadable
    // index, a file that cannot be deleted) ends it quietly; never throws.
    static void ArchiveCleanupFolder(const FileLocation& folder);

    ArchiveState State() const { return m_state; }
    // The state the files of Next and the buffer stand for (what a start
    // recovers, before discarding an unfinished build).
    ArchiveState StateOnDisk() const;
    const FileLocation& LastFolder() const { return m_last; }
    const FileLocation& NextFolder() const { return m_next; }
    // The folder "sha1" of the upload buffer, where archives are handed over.
    const FileLocation& ReadyFolder() const { return m_ready; }

private:
    bool LastArchiveInBuffer() const;
    FileLocation LastArchiveFile() const;
    bool IntervalDue(uint64_t computerId);
    // Discards an unfinished build and resolves an archive that went out;
    // false when the step ends there.
    bool SettleState();
    // Both throw; BuildArchive leaves Last and Next empty and the state 5
    // when it fails.
    void BuildArchive(uint64_t computerId);
    void CollectAndWriteArchive(uint64_t computerId);
    void SubmitArchive();
    void Resolve();
    void Discard();

    FileLocation m_root;
    FileLocation m_last;
    FileLocation m_next;
    FileLocation m_buffer;
    FileLocation m_ready;
    ArchiveState m_state = e_waitingToMakeNextArchive;
    Instant m_lastRun = Instant::Never();
};
