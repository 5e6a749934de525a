// Shared pieces of the download job and manager tests: a storage folder
// inside a scratch "__ZIVData" folder (tree deletions are only allowed
// there), a settable minute clock for the retry record and the debug lines,
// the static job settings restored after each test, and the trickle server
// (trickle_server.py) that keeps a job busy until it is stopped.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "actions/downloads/DownloadList.h"
#include "actions/downloads/JobRetryState.h"
#include "actions/downloads/JobThread.h"
#include "support/PeerProcess.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"

namespace downloadtest {

// The process's clock in these tests (installed with ClockOverride): it
// shows whole minutes since 1970 and moves only when a test moves it.
inline SimulatedClock& JobClock() {
    static SimulatedClock clock{Instant(int64_t{29000000} * 60 * 1000000)};
    return clock;
}
inline int64_t ClockMinute() { return JobClock().Now().WholeSeconds() / 60; }
inline void SetClockMinute(int64_t minute) { JobClock().SetNow(Instant(minute * 60 * 1000000)); }

// The job settings as a test found them, put back when it ends.
class JobSettingsGuard {
public:
    JobSettingsGuard()
        : m_retries(JobThread::GetMaxRetries()),
          m_interval(JobThread::GetRetryIntervalMinutes()),
          m_timeout(static_cast<uint32_t>(JobThread::GetInactivityTimeout().WholeSeconds())) {}
    ~JobSettingsGuard() {
        JobThread::SetMaxRetries(m_retries);
        JobThread::SetRetryIntervalMinutes(m_interval);
        JobThread::SetDownloadInactivityTimeout(m_timeout);
    }
    JobSettingsGuard(const JobSettingsGuard&) = delete;
    JobSettingsGuard& operator=(const JobSettingsGuard&) = delete;

private:
    uint32_t m_retries;
    uint32_t m_interval;
    uint32_t m_timeout;
};

// <scratch>/__ZIVData/__Download, created.
class StorageFolder {
public:
    StorageFolder() {
        testsupport::RunCommand("mkdir -p '" + Path() + "'");
    }
    std::string Path() const { return m_dir / "__ZIVData/__Download"; }
    std::string operator/(const std::string& name) const { return Path() + "/" + name; }

private:
    testsupport::TempDir m_dir;
};

class TrickleServer {
public:
    TrickleServer()
        : m_process(std::make_unique<testsupport::PeerProcess>(
              std::vector<std::string>{ZIV_PYTHON,
                                       std::string(ZIV_TEST_SOURCE_DIR) + "/actions/downloads/trickle_server.py"},
              true)),
          m_port(std::stoi(m_process->FirstLine())) {}
    // A URL whose answer is size bytes, one per 20 ms.
    std::string URL(uint64_t size) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + "/" + std::to_string(size);
    }

private:
    std::unique_ptr<testsupport::PeerProcess> m_process;
    int m_port;
};

// A list of one required file of the size, fetched from url.
inline DownloadList OneFile(const std::string& url, uint64_t size, const std::string& hash = "") {
    DownloadList list;
    const std::string sizeField = "size:" + std::to_string(size);
    const std::string hashField = hash.empty() ? "" : "sha1:" + hash;
    list.Add(ConstData(url), ConstData(sizeField), ConstData(hashField), ConstData(""), true);
    return list;
}

}  // namespace downloadtest
