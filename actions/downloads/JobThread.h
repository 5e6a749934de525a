// JobThread: the download job of one action. On a thread of its own it
// fetches the required files of the action's list one by one into the job
// directory (as the files named 1, 2, ... by list position), resuming partial
// files, and leaves exactly one outcome there: the success marker "0"
// holding the single byte "A", a failure text appended to "failed", or new
// retry data in "retry" (JobRetryState). It never decides about the action:
// the download manager reads the markers.
//
// Created and started by the download manager, which keeps one
// ThreadableRef; the thread holds another. The main thread touches a
// running job only through Cancel, Pause and the finished flag. The
// process-wide settings below are read and written under SettingLock() (the
// action manager sets them before every status query and submission; a job
// reads them as it starts each file); the debug file is written under
// DebugOutLock(). Only http and https sources are fetched: a source with any
// other scheme fails the job. URLs shown in debug lines have their
// credentials hidden.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "actions/downloads/DownloadConfiguration.h"
#include "actions/downloads/DownloadList.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"
#include "foundation/time/TimeInterval.h"
#include "runtime/storage/StoragePath.h"
#include "runtime/threads/AccessLock.h"
#include "runtime/threads/Threadable.h"
#include "transport/http/downloads/HttpRestartableHandler.h"

class JobThread : public Threadable {
public:
    static constexpr const char* cSuccessFileName = "0";
    static constexpr const char* cFailureFileName = "failed";
    static constexpr const char* cPendingFileName = "pending";
    static constexpr const char* cNoSourceText = "DownloadManager provided with no source configuration";
    static constexpr const char* cSuccessWriteFailedText = "Unable to write success file.";
    // The failure text of a source whose scheme is neither http nor https.
    static constexpr const char* cUnsupportedSchemeText = "DownloadManager refused a source that is not http or https";

    // Copies the list and the configuration; jobDirectory's last component
    // is the action id in decimal. Throws std::bad_alloc.
    JobThread(uint64_t id, const DownloadList& list, const FileLocation& jobDirectory,
              const DownloadConfiguration& configuration, bool recordRetries);
    ~JobThread() override;

    // The thread body: every required file, then the one outcome. Stops of
    // the transfer, file errors and the transfer's failures are handled
    // here; anything else escapes to the thread's own handling.
    void Main() override;

    uint64_t GetID() const { return m_id; }
    // Set once the success marker was written (read after the thread ended).
    bool GetSuccess() const { return m_success; }
    const DownloadList& GetDownloadList() const { return m_downloadList; }
    const FileLocation& GetJobDirectory() const { return m_jobDirectory; }

    // Ask the running transfer to stop for good (the job then deletes its
    // directory) or to pause; each only sets a flag. Any thread.
    void Cancel();
    void Pause();

    // Records one retry-class failure: nothing when retries are not recorded;
    // past the limit the reason is appended to "failed"; else the count goes
    // up by 1 and the current minute is recorded.
    void HandleRetryFailure(const std::string& reason);
    // Deletes the job's "retry" file; errors are ignored.
    void DeleteRetryState();

    // Appends "At <time of day> <zone> - <text>\n" to the file named by
    // _ZIVClient_JobThread_DebugOutPath; nothing when it is empty. Errors are
    // ignored.
    static void DebugOut(const std::string& text);

    static void SetMaxRetries(uint32_t retries);
    static void SetRetryIntervalMinutes(uint32_t minutes);
    static void SetDownloadLimitBytesPerSecond(uint32_t bytesPerSecond);
    static void SetThrottleGroup(const Stringy& group);
    static void SetDynamicThrottleSettings(bool enabled, uint32_t maxBytesPerSecond, uint32_t minBytesPerSecond,
                                           uint32_t percentage);
    static void SetDownloadInactivityTimeout(uint32_t seconds);

    static uint32_t GetRetryIntervalMinutes();
    static uint32_t GetMaxRetryIntervalMinutes();
    static uint32_t GetMaxRetries();
    static uint32_t GetDownloadLimitBytesPerSecond();
    static Stringy GetThrottleGroup();
    static bool GetDynamicThrottleEnabled();
    static uint32_t GetDynamicMaxBytesPerSecond();
    static uint32_t GetDynamicMinBytesPerSecond();
    static uint32_t GetDynamicPercentage();
    static TimeInterval GetInactivityTimeout();
    static Stringy GetDataDir();

    // Sets every setting from the client settings (_ZIVClient_Download_...).
    static void ApplyClientSettings();

    // Whether a source URL may be fetched: it begins with "http://" or
    // "https://" (scheme compared ignoring case).
    static bool IsFetchableSource(const Stringy& url);

private:
    void FetchFiles();
    // Appends text to "failed" (no line end); errors are ignored.
    void AppendFailure(const std::string& text);
    bool FilePresent(uint32_t fileNumber) const;
    bool WriteSuccessMarker();
    std::string JobName() const;

    DownloadList m_downloadList;
    DownloadConfiguration m_configuration;
    FileLocation m_jobDirectory;
    uint64_t m_id;
    bool m_recordRetries;
    bool m_success = false;
    HttpRestartableHandler m_handler;
    std::atomic<bool> m_cancelRequested{false};

    // A copy of one process-wide setting, read under SettingLock().
    template <typename T>
    static T ReadSetting(const T& setting) {
        AccessLocker locker(SettingLock());
        return setting;
    }

    // The locks and the throttle group are never destroyed: a job thread
    // may still be running when the process exits.
    static AccessLock& SettingLock();
    static AccessLock& DebugOutLock();
    static Stringy& ThrottleGroup();
    static uint32_t m_retryIntervalMinutes;
    static uint32_t m_maxRetryIntervalMinutes;
    static uint32_t m_maxRetries;
    static uint32_t m_downloadLimitBytesPerSecond;
    static bool m_dynamicThrottleEnabled;
    static uint32_t m_dynamicMaxBytesPerSecond;
    static uint32_t m_dynamicMinBytesPerSecond;
    static uint32_t m_dynamicPercentage;
    static TimeInterval m_inactivityTimeout;
    static constexpr const char* cDataDir = StoragePath::cRESERVED_DIRECTORY_DATA;
};
