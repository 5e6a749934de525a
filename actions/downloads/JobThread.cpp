#include "actions/downloads/JobThread.h"

#include <strings.h>

#include <cstring>
#include <exception>

#include "actions/downloads/JobRetryState.h"
#include "foundation/containers/ScopeExit.h"
#include "foundation/lifetime/ProcessWide.h"
#include "foundation/time/Instant.h"
#include "foundation/time/TimeOfDay.h"
#include "foundation/time/TimeZone.h"
#include "formats/url/HideURLCredentials.h"
#include "runtime/files/DirectoryStream.h"
#include "runtime/files/FileAppendingDataSink.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileReplacement.h"
#include "runtime/files/FileType.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/options/ClientSettings.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/storage/StoragePath.h"
#include "transport/http/messages/AuthenticationHandler.h"
#include "transport/http/downloads/DownloadExceptions.h"
#include "transport/http/downloads/HttpGet.h"
#include "transport/http/downloads/HttpHandlerErrors.h"

namespace {

// What the transport sorts as worth another attempt but a job counts as its
// end: a wrong digest, a refused range, content the handler cannot take and
// refusals of the server or its name come back the same on every attempt,
// so retrying them only spends the retry budget before the same failure.
constexpr const char* cFailsTheJob[] = {
    "HttpRestartableBadRangeSpecifier", "HttpRestartableBadContent", "HttpRestartableHashMismatch",
    "Http_err_AuthenticationFailed",    "Http_err_PROTOCOL",         "Http_err_MEMORY",
    "Http_err_BAD_SERVERNAME",          "Http_err_SSL1",             "Http_err_SSL2",
};

void SortForTheJob(std::string& retry, std::string& failure) {
    for (const char* name : cFailsTheJob) {
        if (retry == name) {
            failure = retry;
            retry.clear();
            return;
        }
    }
}

}  // namespace

AccessLock& JobThread::SettingLock() {
    static ProcessWide<AccessLock> lock;
    return *lock;
}
AccessLock& JobThread::DebugOutLock() {
    static ProcessWide<AccessLock> lock;
    return *lock;
}
Stringy& JobThread::ThrottleGroup() {
    static ProcessWide<Stringy> group;
    return *group;
}
uint32_t JobThread::m_retryIntervalMinutes = 1;
uint32_t JobThread::m_maxRetryIntervalMinutes = 10;
uint32_t JobThread::m_maxRetries = 432;
uint32_t JobThread::m_downloadLimitBytesPerSecond = 0;
bool JobThread::m_dynamicThrottleEnabled = false;
uint32_t JobThread::m_dynamicMaxBytesPerSecond = 0;
uint32_t JobThread::m_dynamicMinBytesPerSecond = 0;
uint32_t JobThread::m_dynamicPercentage = 0;
TimeInterval JobThread::m_inactivityTimeout = TimeInterval::Seconds(300);

JobThread::JobThread(uint64_t id, const DownloadList& list, const FileLocation& jobDirectory,
                     const DownloadConfiguration& configuration, bool recordRetries)
    : m_downloadList(list),
      m_configuration(configuration),
      m_jobDirectory(jobDirectory),
      m_id(id),
      m_recordRetries(recordRetries) {}

JobThread::~JobThread() = default;

void JobThread::Cancel() {
    m_cancelRequested.store(true);
    m_handler.Cancel();
}

void JobThread::Pause() { m_handler.Pause(); }

std::string JobThread::JobName() const { return m_jobDirectory.Name(); }

bool JobThread::IsFetchableSource(const Stringy& url) {
    const char* text = url.CString();
    return strncasecmp(text, "http://", 7) == 0 || strncasecmp(text, "https://", 8) == 0;
}

void JobThread::Main() {
    // The handler's side files are closed however the thread ends.
    ScopeExit closeFiles([this] { m_handler.Reset(); });
    // A cancelled job takes its directory with it, also when it happened to
    // finish the last file as the cancel came: the manager has forgotten it,
    // and a marker left behind would answer for an action that no longer
    // wants the files.
    ScopeExit deleteWhenCancelled([this] {
        if (!m_cancelRequested.load()) return;
        try {
            FileUtilities::DeleteBelowDataDirectoryTree(m_jobDirectory, cDataDir);
        } catch (const std::exception&) {
        }
    });
    try {
        FetchFiles();
    } catch (const HttpHandlerKilled&) {
        DebugOut("HttpHandlerKilled");
    } catch (const HttpHandlerCANCEL&) {
        DebugOut("HttpHandlerCANCEL");
    } catch (const FileIOError&) {
        const char* name = "FileIOError";
        try {
            name = FileErrorMessage::GetErrorMessage();
        } catch (...) {
            // No message to be had: the class name stands for it.
        }
        AppendFailure(name);
    }
}

bool JobThread::FilePresent(uint32_t fileNumber) const {
    const std::string number = std::to_string(fileNumber);
    FileItem item;
    if (item.TryToGetLinkStatus(FileLocation(m_jobDirectory, number.c_str()))) return true;
    const std::string prefix = "sha1_" + number + "_";
    DirectoryStream directory(m_jobDirectory.FullPathName());
    while (const struct dirent* entry = directory.Next()) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) return true;
    }
    return false;
}

bool JobThread::WriteSuccessMarker() {
    try {
        // Replaced whole through a flushed temporary file: a "0" cut short by
        // a crash would read as "not ready" for files that are complete.
        FileReplacement::ReplaceWith(FileLocation(m_jobDirectory, cSuccessFileName),
                                     FileLocation(m_jobDirectory, "0.tmp"), ConstData("A"));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void JobThread::FetchFiles() {
    AuthenticationHandler credentials;
    credentials.Set(m_configuration.GetProxyUser().CString(), m_configuration.GetProxyPassword().CString(), nullptr,
                    nullptr, m_configuration.GetProxyServer().CString(), m_configuration.GetProxyPort());
    const FileLocation pending(m_jobDirectory, cPendingFileName);
    const uint32_t count = m_downloadList.GetCount();
    for (uint32_t i = 0; i < count; ++i) {
        const DownloadFileInfo& file = m_downloadList.GetDownloadFileInfo(i);
        const uint32_t n = i + 1;
        if (!file.m_required) continue;
        std::string retry;
        std::string failure = cNoSourceText;
        try {
            if (FilePresent(n)) {
                failure.clear();
            } else {
                m_configuration.ResetSourceList();
                Stringy url;
                if (m_configuration.GetNextSource(url, n, file.m_url, file.m_hash, file.m_hashType)) {
                    if (!IsFetchableSource(url)) {
                        failure = std::string(cUnsupportedSchemeText) + ": " + HideURLCredentials(ConstData(url.CString()));
                    } else {
                        Stringy group;
                        uint32_t limit, dynamicMaximum, dynamicMinimum, dynamicPercentage;
                        bool dynamicEnabled;
                        TimeInterval timeout;
                        {
                            AccessLocker locker(SettingLock());
                            limit = m_downloadLimitBytesPerSecond;
                            group = ThrottleGroup();
                            dynamicEnabled = m_dynamicThrottleEnabled;
                            dynamicMaximum = m_dynamicMaxBytesPerSecond;
                            dynamicMinimum = m_dynamicMinBytesPerSecond;
                            dynamicPercentage = m_dynamicPercentage;
                            timeout = m_inactivityTimeout;
                        }
                        m_handler.Set(file, url, m_jobDirectory, n, limit, group, dynamicEnabled, dynamicMaximum,
                                      dynamicMinimum, dynamicPercentage);
                        if (m_handler.NeedToReceive()) {
                            m_handler.SetContentLengthLogLoc(pending);
                            HttpGet(m_handler, credentials, timeout);
                            if (!m_handler.EndReceived()) throw HttpRestartableBadContent();
                        }
                        DeleteRetryState();
                        retry.clear();
                        failure.clear();
                    }
                }
            }
        } catch (...) {
            // HandleDownloadException names the cause in the retry or failure text.
            HandleDownloadException(retry, failure);
            SortForTheJob(retry, failure);
        }
        if (!retry.empty()) {
            DebugOut("Retrying (action " + JobName() + "): " + retry);
            HandleRetryFailure(retry);
            return;
        }
        if (!failure.empty()) {
            DebugOut("Failure (action " + JobName() + "): " + failure);
            AppendFailure(failure);
            return;
        }
        if (!m_downloadList.AnyRequired(n)) {
            DeleteRetryState();
            if (WriteSuccessMarker()) {
                m_success = true;
            } else {
                AppendFailure(cSuccessWriteFailedText);
            }
            return;
        }
    }
}

void JobThread::AppendFailure(const std::string& text) {
    try {
        FileAppendingDataSink sink;
        DataReceiver& receiver = sink(FileLocation(m_jobDirectory, cFailureFileName), AdviceFileTypes::Log());
        receiver.Start();
        receiver.Receive(ConstData(text));
        receiver.ReceiveEnd();
    } catch (const std::exception&) {
    }
}

void JobThread::HandleRetryFailure(const std::string& reason) {
    if (!m_recordRetries) return;
    JobRetryState state(m_jobDirectory);
    state.ReadRetryData();
    const uint32_t limit = GetMaxRetries();
    if (state.GetCount() >= limit) {
        DebugOut("Failing (action " + JobName() + ") after " + std::to_string(state.GetCount()) + " retries.");
        AppendFailure(reason);
        return;
    }
    state.SetCount(state.GetCount() + 1);
    state.SetMinutes(JobRetryState::NowMinutes());
    state.WriteRetryData();
}

void JobThread::DeleteRetryState() {
    JobRetryState state(m_jobDirectory);
    state.DeleteRetryState();
}

void JobThread::DebugOut(const std::string& text) {
    AccessLocker locker(DebugOutLock());
    try {
        Stringy path;
        if (!ReadTextSetting(ClientSettingId::JobThreadDebugOutPath, path) || path.IsEmpty()) return;
        const Instant now = Instant::Now();
        const TimeZone zone = TimeZone::Local(now);
        const int64_t local = now.WholeSeconds() + zone.Offset();
        TimeOfDay time{};
        time.SetSecondOfDay(static_cast<uint32_t>(((local % 86400) + 86400) % 86400));
        std::string line = "At ";
        line += TimeOfDayToText(time).CString();
        line += ' ';
        line += TimeZoneToText(zone).CString();
        line += " - ";
        line += text;
        line += '\n';
        FileAppendingDataSink sink;
        DataReceiver& receiver = sink(FileLocation(path.CString()), AdviceFileTypes::Log());
        receiver.Start();
        receiver.Receive(ConstData(line));
        receiver.ReceiveEnd();
    } catch (const std::exception&) {
    }
}

void JobThread::SetMaxRetries(uint32_t retries) {
    AccessLocker locker(SettingLock());
    m_maxRetries = retries;
}
void JobThread::SetRetryIntervalMinutes(uint32_t minutes) {
    AccessLocker locker(SettingLock());
    m_retryIntervalMinutes = minutes;
}
void JobThread::SetDownloadLimitBytesPerSecond(uint32_t bytesPerSecond) {
    AccessLocker locker(SettingLock());
    m_downloadLimitBytesPerSecond = bytesPerSecond;
}
void JobThread::SetThrottleGroup(const Stringy& group) {
    AccessLocker locker(SettingLock());
    ThrottleGroup() = group;
}
void JobThread::SetDynamicThrottleSettings(bool enabled, uint32_t maxBytesPerSecond, uint32_t minBytesPerSecond,
                                           uint32_t percentage) {
    AccessLocker locker(SettingLock());
    m_dynamicThrottleEnabled = enabled;
    m_dynamicMaxBytesPerSecond = maxBytesPerSecond;
    m_dynamicMinBytesPerSecond = minBytesPerSecond;
    m_dynamicPercentage = percentage;
}
void JobThread::SetDownloadInactivityTimeout(uint32_t seconds) {
    AccessLocker locker(SettingLock());
    m_inactivityTimeout = TimeInterval::Seconds(seconds);
}

uint32_t JobThread::GetRetryIntervalMinutes() { return ReadSetting(m_retryIntervalMinutes); }
uint32_t JobThread::GetMaxRetryIntervalMinutes() { return ReadSetting(m_maxRetryIntervalMinutes); }
uint32_t JobThread::GetMaxRetries() { return ReadSetting(m_maxRetries); }
uint32_t JobThread::GetDownloadLimitBytesPerSecond() { return ReadSetting(m_downloadLimitBytesPerSecond); }
Stringy JobThread::GetThrottleGroup() { return ReadSetting(ThrottleGroup()); }
bool JobThread::GetDynamicThrottleEnabled() { return ReadSetting(m_dynamicThrottleEnabled); }
uint32_t JobThread::GetDynamicMaxBytesPerSecond() { return ReadSetting(m_dynamicMaxBytesPerSecond); }
uint32_t JobThread::GetDynamicMinBytesPerSecond() { return ReadSetting(m_dynamicMinBytesPerSecond); }
uint32_t JobThread::GetDynamicPercentage() { return ReadSetting(m_dynamicPercentage); }
TimeInterval JobThread::GetInactivityTimeout() { return ReadSetting(m_inactivityTimeout); }
Stringy JobThread::GetDataDir() { return Stringy(cDataDir); }

void JobThread::ApplyClientSettings() {
    OptionsManager& options = OptionsManager::The();
    SetRetryIntervalMinutes(options.GetDownloadRetryMinutes());
    SetMaxRetries(options.GetDownloadRetryLimit());
    SetDownloadLimitBytesPerSecond(options.GetDownloadLimitBytesPerSecond());
    SetThrottleGroup(options.GetThrottleGroup());
    SetDynamicThrottleSettings(options.GetDynamicThrottleEnabled(), options.GetDynamicThrottleMaxBytesPerSecond(),
                               options.GetDynamicThrottleMinBytesPerSecond(), options.GetDynamicThrottlePercentage());
    SetDownloadInactivityTimeout(options.GetDownloadInactivityTimeout());
}
