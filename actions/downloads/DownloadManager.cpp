#include "actions/downloads/DownloadManager.h"

#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "actions/downloads/JobRetryState.h"
#include "actions/downloads/JobThread.h"
#include "runtime/files/DirectoryStream.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/storage/StoragePath.h"

uint32_t DownloadManager::s_thinPipeThreshold = DownloadManager::cDefaultThinPipeThreshold;

namespace {

// Makes the folder and every missing parent.
bool IsDotEntry(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

}  // namespace

DownloadManager::~DownloadManager() = default;

void DownloadManager::SetThinPipeThreshHold(uint32_t bytes) { s_thinPipeThreshold = bytes; }
uint32_t DownloadManager::GetThinPipeThreshHold() { return s_thinPipeThreshold; }
const char* DownloadManager::GetDataPathName() { return StoragePath::cRESERVED_DIRECTORY_DATA; }
void DownloadManager::CreateFolderWithParents(const FileLocation& folder) {
    FileUtilities::ForceDirectoryTreeExistence(folder);
}

JobThread* DownloadManager::Job(const ThreadableRef& reference) {
    return static_cast<JobThread*>(reference.GetThreadable());
}

void DownloadManager::SetStoragePath(const FileLocation& folder) {
    m_storagePath = folder;
    try {
        if (folder.IsEmpty()) throw std::exception();
        FileUtilities::ForceDirectoryTreeExistence(folder);
        m_unconfigured = false;
    } catch (const std::exception&) {
        m_unconfigured = true;
    }
}

FileLocation DownloadManager::JobDirectory(uint64_t id, const Stringy& groupName) const {
    const std::string number = std::to_string(id);
    if (groupName.IsEmpty()) return FileLocation(m_storagePath, number.c_str());
    return FileLocation(FileLocation(m_storagePath, groupName.CString()), number.c_str());
}

JobThread* DownloadManager::FindJob(uint64_t id) const {
    for (const ThreadableRef& reference : m_jobs) {
        if (Job(reference)->GetID() == id) return Job(reference);
    }
    if (m_thinPipeJob && Job(*m_thinPipeJob)->GetID() == id) return Job(*m_thinPipeJob);
    return nullptr;
}

bool DownloadManager::JobOpen() const { return m_jobs.size() < m_maxJobs; }

DownloadManager::Status DownloadManager::DownloadStatus(uint64_t id, const Stringy& groupName,
                                                        uint32_t& retryInterval, bool ignoreRetryWait) {
    if (m_unconfigured) return ConfigurationError;
    if (id == 0) return JobFailed;
    if (FindJob(id)) return JobInProgress;
    const FileLocation directory = JobDirectory(id, groupName);
    FileItem item;
    if (item.TryToGet(FileLocation(directory, JobThread::cSuccessFileName)) && item.IsFile() && item.Length() == 1) {
        return JobReady;
    }
    if (item.TryToGet(FileLocation(directory, JobThread::cFailureFileName))) return JobFailed;
    if (!ignoreRetryWait) {
        JobRetryState state(directory);
        uint32_t inForce = 0;
        if (!state.TimeToRetry(JobThread::GetRetryIntervalMinutes(), JobThread::GetMaxRetryIntervalMinutes(),
                               inForce)) {
            retryInterval = inForce;
            return JobWaitingForRetry;
        }
    }
    if (!JobOpen() && m_thinPipeJob) return Busy;
    return JobStartable;
}

DownloadManager::Status DownloadManager::ProcessJobRequest(uint64_t id, const Stringy& groupName,
                                                           const DownloadList& list,
                                                           const DownloadConfiguration& configuration,
                                                           bool recordRetries) {
    if (m_unconfigured) return ConfigurationError;
    const bool small = list.SingleDownloadLessThan(s_thinPipeThreshold);
    bool thinPipe = false;
    if (!JobOpen()) {
        if (!small || m_thinPipeJob) return Busy;
        thinPipe = true;
    }
    const FileLocation directory = JobDirectory(id, groupName);
    try {
        FileUtilities::ForceDirectoryTreeExistence(directory);
    } catch (const std::exception&) {
        return ConfigurationError;
    }
    ThreadableRef reference(new JobThread(id, list, directory, configuration, recordRetries));
    reference.Run();
    if (thinPipe) {
        m_thinPipeJob = std::make_unique<ThreadableRef>(reference);
    } else {
        m_jobs.push_back(reference);
    }
    return JobInProgress;
}

void DownloadManager::DoWork(uint64_t& finishedId, const Stringy& /*groupName*/) {
    finishedId = 0;
    for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
        if (it->GetFinished()) {
            finishedId = Job(*it)->GetID();
            m_jobs.erase(it);
            return;
        }
    }
    if (m_thinPipeJob && m_thinPipeJob->GetFinished()) {
        finishedId = Job(*m_thinPipeJob)->GetID();
        m_thinPipeJob.reset();
    }
}

ThreadableRef DownloadManager::TakeEndedJob() {
    const auto ended = [](const ThreadableRef& job) { return job.GetFinished() || job.GetTimeoutAbort(); };
    if (m_thinPipeJob && ended(*m_thinPipeJob)) {
        ThreadableRef job = *m_thinPipeJob;
        m_thinPipeJob.reset();
        return job;
    }
    for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
        if (!ended(*it)) continue;
        ThreadableRef job = *it;
        m_jobs.erase(it);
        return job;
    }
    return ThreadableRef();
}

bool DownloadManager::MoveFiles(uint64_t id, const Stringy& groupName, const FileLocation& destination,
                                const DownloadList& list) {
    const FileLocation directory = JobDirectory(id, groupName);
    try {
        FileUtilities::ForceDirectoryTreeExistence(destination);
        for (uint32_t i = 0; i < list.GetCount(); ++i) {
            const DownloadFileInfo& file = list.GetDownloadFileInfo(i);
            if (!file.m_required) continue;
            const std::string number = std::to_string(i + 1);
            FileUtilities::ForceMoveFile(FileLocation(directory, number.c_str()),
                                         FileLocation(destination, file.GetName().CString()));
        }
        FileUtilities::DeleteBelowDataDirectoryTree(directory, GetDataPathName());
        return true;
    } catch (const std::exception&) {
        try {
            FileUtilities::DeleteBelowDataDirectoryTree(directory, GetDataPathName());
        } catch (const std::exception&) {
        }
        return false;
    }
}

void DownloadManager::Cancel(uint64_t id, const Stringy& groupName) {
    if (JobThread* job = FindJob(id)) {
        job->Cancel();
        return;
    }
    if (m_unconfigured) return;
    try {
        FileUtilities::DeleteBelowDataDirectoryTree(JobDirectory(id, groupName), GetDataPathName());
    } catch (const std::exception&) {
    }
}

void DownloadManager::Pause() {
    for (const ThreadableRef& reference : m_jobs) Job(reference)->Pause();
    if (m_thinPipeJob) Job(*m_thinPipeJob)->Pause();
}

void DownloadManager::Reset() {
    std::vector<std::string> kept;
    for (const ThreadableRef& reference : m_jobs) {
        kept.push_back(std::to_string(Job(reference)->GetID()));
        Job(reference)->Cancel();
    }
    m_jobs.clear();
    if (m_thinPipeJob) {
        kept.push_back(std::to_string(Job(*m_thinPipeJob)->GetID()));
        Job(*m_thinPipeJob)->Cancel();
        m_thinPipeJob.reset();
    }
    if (m_storagePath.IsEmpty()) return;
    auto isKept = [&kept](const char* name) {
        for (const std::string& id : kept) {
            if (id == name) return true;
        }
        return false;
    };
    std::vector<std::string> names;
    {
        DirectoryStream storage(m_storagePath.FullPathName());
        while (const struct dirent* entry = storage.Next()) {
            if (!IsDotEntry(entry->d_name)) names.emplace_back(entry->d_name);
        }
    }
    for (const std::string& name : names) {
        const FileLocation location(m_storagePath, name.c_str());
        FileItem item;
        if (!item.TryToGetLinkStatus(location)) continue;
        if (!item.IsDirectory()) {
            FileUtilities::DeleteFile(location);
            continue;
        }
        // A folder of the storage folder is a group folder; with an empty
        // group name the job folders lie here directly, and a running one
        // of those is kept as well.
        if (isKept(name.c_str())) continue;
        std::vector<std::string> inner;
        {
            DirectoryStream group(location.FullPathName());
            while (const struct dirent* entry = group.Next()) {
                if (!IsDotEntry(entry->d_name)) inner.emplace_back(entry->d_name);
            }
        }
        bool keptAny = false;
        for (const std::string& innerName : inner) {
            const FileLocation innerLocation(location, innerName.c_str());
            FileItem innerItem;
            if (!innerItem.TryToGetLinkStatus(innerLocation)) continue;
            if (!innerItem.IsDirectory()) {
                FileUtilities::DeleteFile(innerLocation);
            } else if (isKept(innerName.c_str())) {
                keptAny = true;
            } else {
                FileUtilities::DeleteBelowDataDirectoryTree(innerLocation, GetDataPathName());
            }
        }
        if (!keptAny) FileUtilities::DeleteBelowDataDirectoryTree(location, GetDataPathName());
    }
}
