// DownloadManager: runs the download jobs of actions. An action that needs
// files is submitted once as a job (ProcessJobRequest): it gets a job
// directory "<storage>/<group>/<id>" ("<storage>/<id>" for an empty group)
// and a JobThread that fetches its files there. The action manager never
// waits for a job; it asks DownloadStatus on every evaluation, and the
// answer is read from memory for a running job and from the job directory's
// markers otherwise, so outcomes survive the job's thread and agent
// restarts. There are m_maxJobs regular slots (1) and one extra slot that
// only a small job (one required file below the thin-pipe threshold) takes
// while every regular slot is busy.
//
// The agent's one instance is the ClientDownloadManager singleton, which
// derives from this class. Every operation runs on the main thread; a job
// thread shares with it only its finished flag, its handler's cancel and
// pause flags and its job directory.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "actions/downloads/DownloadConfiguration.h"
#include "actions/downloads/DownloadList.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"
#include "runtime/threads/Threadable.h"

class JobThread;

class DownloadManager {
public:
    enum Status {
        Busy = 0,
        ConfigurationError = 1,
        JobReady = 2,
        JobFailed = 3,
        JobInProgress = 4,
        JobStartable = 5,
        JobWaitingForRetry = 6,
    };

    static constexpr uint32_t cDefaultThinPipeThreshold = 500000;

    // Unconfigured until SetStoragePath; one regular slot.
    DownloadManager() = default;
    DownloadManager(const DownloadManager&) = delete;
    DownloadManager& operator=(const DownloadManager&) = delete;
    // Lets go of the running jobs (they finish on their own threads).
    virtual ~DownloadManager();

    // Reaps at most one finished job: its id in finishedId (0 when none),
    // the regular slots oldest first, then the extra slot. The group name
    // is not used.
    virtual void DoWork(uint64_t& finishedId, const Stringy& groupName);
    // Starts a job: JobInProgress; Busy when no slot fits it;
    // ConfigurationError when the job directory cannot be made (or the
    // manager is unconfigured). Throws std::bad_alloc.
    virtual Status ProcessJobRequest(uint64_t id, const Stringy& groupName, const DownloadList& list,
                                     const DownloadConfiguration& configuration, bool recordRetries);

    // Stores the folder and creates it with its parents; when that fails the
    // manager stays (or becomes) unconfigured. Throws nothing else.
    void SetStoragePath(const FileLocation& folder);
    const FileLocation& GetStoragePath() const { return m_storagePath; }
    bool IsUnconfigured() const { return m_unconfigured; }

    // The job's state: ConfigurationError (unconfigured), JobFailed (id 0 or
    // "failed" present), JobInProgress, JobReady ("0" of exactly one byte),
    // JobWaitingForRetry (retryInterval then holds the interval in force,
    // unless ignoreRetryWait), Busy (every slot taken) or JobStartable.
    Status DownloadStatus(uint64_t id, const Stringy& groupName, uint32_t& retryInterval, bool ignoreRetryWait);

    // Moves the required files, file i + 1 under entry i's GetName, into
    // destination (made when missing), replacing files there, then deletes
    // the job directory. False on any error, the job directory deleted all
    // the same.
    bool MoveFiles(uint64_t id, const Stringy& groupName, const FileLocation& destination, const DownloadList& list);

    // Cancels the running job of the id (it deletes its own directory), or
    // else deletes the job directory; errors are ignored.
    void Cancel(uint64_t id, const Stringy& groupName);
    // Asks every running job to pause.
    void Pause();
    // Cancels every job, then deletes every loose file and every job folder
    // of the storage folder except those of the jobs that were running, and
    // every group folder left empty of them. Deletion errors pass on
    // (FileErrors.h classes).
    void Reset();
    // True while a regular slot is free.
    bool JobOpen() const;

    // The job directory of an id and group.
    FileLocation JobDirectory(uint64_t id, const Stringy& groupName) const;

    static void SetThinPipeThreshHold(uint32_t bytes);
    static uint32_t GetThinPipeThreshHold();
    // The guard name of every tree deletion (the data folder's reserved name).
    static const char* GetDataPathName();
    // Makes the folder and every missing parent (the job directories, the
    // cache folders). Throws the file errors of ForceDirectoryExistence.
    static void CreateFolderWithParents(const FileLocation& folder);

protected:
    // The running job of the id in either slot, or null.
    JobThread* FindJob(uint64_t id) const;
    // Takes one job whose thread has ended (finished, or abandoned for
    // taking too long) out of its slot: the extra slot's first, else the
    // oldest such job of the regular slots. An empty reference when none
    // has ended. For managers that reap differently from DoWork.
    ThreadableRef TakeEndedJob();

private:
    static JobThread* Job(const ThreadableRef& reference);

    uint32_t m_maxJobs = 1;
    std::list<ThreadableRef> m_jobs;
    std::unique_ptr<ThreadableRef> m_thinPipeJob;
    bool m_unconfigured = true;
    FileLocation m_storagePath;

    static uint32_t s_thinPipeThreshold;
};
