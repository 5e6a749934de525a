// The markers a download job reads back from its directory, on arbitrary
// bytes: the retry record must decode as three big-endian words (or as
// 16, 0, 0 when short) and the wait it gives must stay within its bounds;
// the manager's answer must follow the success marker's length and the
// presence of a failure text, whatever they hold.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <stdio.h>
#include <unistd.h>

#include "actions/downloads/DownloadManager.h"
#include "actions/downloads/JobRetryState.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/time/Clock.h"

namespace {

// A scratch storage folder for the run, made once.
const std::string& Storage() {
    static const std::string path = [] {
        char pattern[] = "/tmp/DownloadJobMarkersFuzz.XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        return std::string(pattern);
    }();
    return path;
}

void Write(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size > 0 && fwrite(data, 1, size, file) != size) std::abort();
    fclose(file);
}

uint32_t Word(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The process's clock for the run: the wall clock the input chose; the
// rest is the system's.
Instant gNow;
class InputClock final : public Clock {
public:
    Instant Now() const override { return gNow; }
    TimeMark Elapsed() const override { return Clock::System().Elapsed(); }
    void SleepMilliseconds(uint32_t milliseconds) const override { Clock::System().SleepMilliseconds(milliseconds); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    // First byte: which markers exist; the rest: the bytes of each.
    const uint8_t which = data[0];
    const uint8_t* body = data + 1;
    const size_t length = size - 1;

    uint32_t format = 0, count = 0, minutes = 0;
    const bool decoded = JobRetryState::Decode(ConstData(body, static_cast<uint32_t>(length)), format, count, minutes);
    if (decoded != (length >= 12)) std::abort();
    if (decoded && (format != Word(body) || count != Word(body + 4) || minutes != Word(body + 8))) std::abort();
    if (!decoded && (format != 16 || count != 0 || minutes != 0)) std::abort();

    const std::string job = Storage() + "/5";
    std::string command = "rm -rf '" + job + "' && mkdir '" + job + "'";
    if (std::system(command.c_str()) != 0) std::abort();
    if (which & 1) Write(job + "/retry", body, length);
    if (which & 2) Write(job + "/0", body, length);
    if (which & 4) Write(job + "/failed", body, length);

    static const InputClock input;
    ClockOverride clock(input);
    gNow = Instant(static_cast<int64_t>(length % 7) * 60 * 1000000 + int64_t{which} * 3600 * 1000000);
    const FileLocation directory(job.c_str());
    JobRetryState state(directory);
    uint32_t inForce = 12345;
    const bool due = state.TimeToRetry(1 + which % 5, 10, inForce);
    if ((which & 1) && decoded) {
        if (inForce > 10) std::abort();
    } else if (!due || inForce != 12345) {
        std::abort();
    }

    DownloadManager manager;
    manager.SetStoragePath(FileLocation(Storage().c_str()));
    uint32_t interval = 0;
    const DownloadManager::Status status = manager.DownloadStatus(5, "", interval, false);
    if ((which & 2) && length == 1) {
        if (status != DownloadManager::JobReady) std::abort();
    } else if (which & 4) {
        if (status != DownloadManager::JobFailed) std::abort();
    } else if (status != DownloadManager::JobStartable && status != DownloadManager::JobWaitingForRetry) {
        std::abort();
    }
    return 0;
}
