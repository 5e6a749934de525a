#include "runtime/unix/UnixUserAccounting.h"

#include <utmp.h>

#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "foundation/lifetime/ProcessWide.h"
#include "runtime/files/FileLoop.h"

namespace {

// The lowest sizes the callers' buffers may have (an 8-byte name and a
// 12-byte line with their NULs), kept from the record layout this agent was
// first written for.
constexpr uint32_t cMinimumUserSize = 9;
constexpr uint32_t cMinimumLineSize = 13;

struct AccountingSettings {
    std::mutex lock;
    std::string file;
    std::string consoleLine = UnixPlatform::cDefaultConsoleLine;
    std::string xSocketDirectory = UnixPlatform::cXSocketDirectory;
};

AccountingSettings& Settings() {
    static ProcessWide<AccountingSettings> settings;
    return *settings;
}

// Opens the records from their start; close with endutent. Called with the lock held.
void RewindRecords() {
    const std::string& file = Settings().file;
    utmpname(file.empty() ? _PATH_UTMP : file.c_str());
    setutent();
}

// The text of a fixed-size record field, which holds a NUL only when shorter.
std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

namespace UnixPlatform {

void SetUserAccountingFile(const char* path) {
    std::lock_guard<std::mutex> guard(Settings().lock);
    Settings().file = path ? path : "";
}

void SetConsoleLine(const char* line) {
    std::lock_guard<std::mutex> guard(Settings().lock);
    Settings().consoleLine = line ? line : cDefaultConsoleLine;
}

void SetXSocketDirectory(const char* path) {
    std::lock_guard<std::mutex> guard(Settings().lock);
    Settings().xSocketDirectory = path ? path : cXSocketDirectory;
}

}  // namespace UnixPlatform

bool GetXServerActive() {
    std::string directory;
    {
        std::lock_guard<std::mutex> guard(Settings().lock);
        directory = Settings().xSocketDirectory;
    }
    FileLoop loop;
    loop.WildcardStart(FileLocation(directory.c_str()), UnixPlatform::cDisplayZeroSocketPattern);
    return loop.Unfinished();
}

bool GetLocalUserOnConsole(char* user, uint32_t userSize, char* line, uint32_t lineSize) {
    if (!user || userSize < cMinimumUserSize) return false;
    if (line && lineSize < cMinimumLineSize) return false;
    if (!GetXServerActive()) return false;

    std::lock_guard<std::mutex> guard(Settings().lock);
    RewindRecords();
    bool found = false;
    while (const struct utmp* record = getutent()) {
        if (record->ut_type != USER_PROCESS) continue;
        std::string recordLine = FieldText(record->ut_line, sizeof record->ut_line);
        if (recordLine != Settings().consoleLine) continue;

        std::string name = FieldText(record->ut_user, sizeof record->ut_user);
        if (name.size() + 1 > userSize) break;
        std::memcpy(user, name.c_str(), name.size() + 1);
        if (line) {
            size_t kept = std::min<size_t>(recordLine.size(), lineSize - 1);
            std::memcpy(line, recordLine.data(), kept);
            line[kept] = '\0';
        }
        found = true;
        break;
    }
    endutent();
    return found;
}

int64_t BootSecondsSince1970() {
    std::lock_guard<std::mutex> guard(Settings().lock);
    RewindRecords();
    struct utmp key = {};
    key.ut_type = BOOT_TIME;
    if (const struct utmp* boot = getutid(&key)) {
        int64_t seconds = boot->ut_tv.tv_sec;
        endutent();
        return seconds;
    }

    // No boot record: the earliest record of the past.
    RewindRecords();
    int64_t now = time(nullptr);
    int64_t earliest = 0;
    while (const struct utmp* record = getutent()) {
        int64_t seconds = record->ut_tv.tv_sec;
        if (seconds == 0 || seconds >= now) continue;
        if (earliest == 0 || seconds < earliest) earliest = seconds;
    }
    endutent();
    return earliest;
}
