#include "actions/downloads/ClientDownloadManager.h"

#include <string>

#include "actions/downloads/JobThread.h"
#include "foundation/lifetime/ProcessWide.h"

ClientDownloadManager& ClientDownloadManager::The() {
    static ProcessWide<ClientDownloadManager> instance;
    return *instance;
}

ClientDownloadManager::~ClientDownloadManager() = default;

void ClientDownloadManager::DoWork(uint64_t& finishedId, const Stringy& /*groupName*/) {
    finishedId = 0;
    m_cache.CleanUpIfDue();
    const ThreadableRef ended = TakeEndedJob();
    const JobThread* job = static_cast<const JobThread*>(ended.GetThreadable());
    if (job && job->GetSuccess()) finishedId = job->GetID();
}

DownloadManager::Status ClientDownloadManager::ProcessJobRequest(uint64_t id, const Stringy& groupName,
                                                                 const DownloadList& list,
                                                                 const DownloadConfiguration& configuration,
                                                                 bool recordRetries) {
    // Without a storage folder there is no job directory to serve into.
    if (IsUnconfigured()) return ConfigurationError;
    bool allServed = true;
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
        const DownloadFileInfo& entry = list.GetDownloadFileInfo(i);
        if (!entry.m_required) continue;
        FileLocation cached;
        if (!m_cache.FindVerifiedFile(entry.m_hashType, entry.m_hash, cached)) {
            allServed = false;
            continue;
        }
        const FileLocation directory = JobDirectory(id, groupName);
        CreateFolderWithParents(directory);
        m_cache.CopyOut(cached, FileLocation(directory, std::to_string(i + 1).c_str()));
    }
    if (allServed) return JobReady;
    return DownloadManager::ProcessJobRequest(id, groupName, list, configuration, recordRetries);
}
