// ClientDownloadManager: the download manager the agent uses, the singleton
// form of DownloadManager with the download cache (DownloadCache). A job
// request first looks up every required file in the cache and copies the
// ones it holds (after checking their SHA-1) into the job directory as the
// files the job would have fetched; a job is started only for what is still
// missing, and a request whose every required file was served is ready at
// once. DoWork runs the cache's hourly clean-up and reports a finished job
// only when it succeeded.
//
// The agent sets the storage path and the cache root at start-up and calls
// everything else on the main thread, as for the base. Job threads never
// touch the cache.
#pragma once

#include <cstdint>

#include "actions/downloads/DownloadCache.h"
#include "actions/downloads/DownloadConfiguration.h"
#include "actions/downloads/DownloadList.h"
#include "actions/downloads/DownloadManager.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"

class ClientDownloadManager : public DownloadManager {
public:
    // The agent's one instance, made on first use (unconfigured, no cache
    // folders) and never destroyed (ProcessWide): the job threads still
    // running at exit hold references to it.
    static ClientDownloadManager& The();

    // An instance of its own, for tests.
    ClientDownloadManager() = default;
    ~ClientDownloadManager() override;

    // The id of the one job reaped by this call in finishedId when it
    // succeeded, else 0; a job that ended without success is only released
    // (its outcome stays readable through DownloadStatus). Before that the
    // cache clean-up when due. The extra slot is reaped before the regular
    // ones, and a job abandoned for taking too long counts as ended.
    void DoWork(uint64_t& finishedId, const Stringy& groupName) override;
    // Serves each required entry it can from the cache into the job
    // directory (file i + 1 for entry i, replacing what is there); JobReady
    // when every required entry was served (an empty list, or one without
    // required entries, included), with no job and no success marker;
    // otherwise the base's answer for the whole list, whose job finds the
    // served files present and fetches only the others. ConfigurationError
    // while unconfigured. Throws the file errors of hashing and copying a
    // cached file or of making the job directory for it (no job is then
    // started) and the OpenSSL failures of the digest.
    Status ProcessJobRequest(uint64_t id, const Stringy& groupName, const DownloadList& list,
                             const DownloadConfiguration& configuration, bool recordRetries) override;

    // The cache operations the rest of the agent calls (DownloadCache).
    void SetCacheLoc(const FileLocation& root) { m_cache.SetCacheLoc(root); }
    bool FindFileInCache(const Stringy& digest, FileLocation& found) const {
        return m_cache.FindFileInCache(digest, found);
    }
    void AddOrTouchFile(const FileLocation& file, bool utility, const Stringy& digest, const Stringy& type) {
        m_cache.AddOrTouchFile(file, utility, digest, type);
    }
    void CleanUpOldCacheFiles() { m_cache.CleanUpOldCacheFiles(); }
    DownloadCache& Cache() { return m_cache; }

private:
    DownloadCache m_cache;
};
