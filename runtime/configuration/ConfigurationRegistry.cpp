#include "runtime/configuration/ConfigurationRegistry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "foundation/bytes/AsciiNumeral.h"
#include "foundation/bytes/Numeral.h"
#include "foundation/lifetime/ProcessWide.h"
#include "foundation/streams/StringReceiver.h"
#include "runtime/configuration/ConfigurationLockTimeoutError.h"
#include "runtime/files/FileDescriptor.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileReplacement.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/configuration/IniDictionary.h"
#include "runtime/files/LockingDataLocation.h"
#include "runtime/files/ReadFile.h"
#include "runtime/configuration/SettingName.h"

namespace {

// What a file looked like when this process last read or wrote it. Two
// stamps differ when the file was replaced, resized or modified, to the
// nanosecond of its modification time.
struct FileStamp {
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    time_t seconds = 0;
    long nanoseconds = 0;

    static FileStamp Of(const struct stat& status) {
        FileStamp stamp;
        stamp.present = true;
        stamp.device = status.st_dev;
        stamp.inode = status.st_ino;
        stamp.size = status.st_size;
        stamp.seconds = status.st_mtim.tv_sec;
        stamp.nanoseconds = status.st_mtim.tv_nsec;
        return stamp;
    }
    bool operator==(const FileStamp&) const = default;
};

// The configuration state of the process, guarded by its lock.
struct ConfigurationState {
    AccessLock lock;
    bool parsed = false;
    OwnedDictionary client;
    OwnedDictionary relay;
    FileStamp clientStamp;
    FileStamp relayStamp;
};

ConfigurationState& State() {
    // Made on first use and never destroyed: threads may still read
    // settings while the process exits.
    static ProcessWide<ConfigurationState> state;
    return *state;
}

// The wait for the side file's lock; changed by tests only.
std::atomic<std::chrono::milliseconds::rep> gSideFileLockWait{cDefaultSideFileLockWait.count()};

constexpr char cMustBeSet[] = "ZIVClientConfigPath must be set\n";
constexpr char cDefaultSuffix[] = ".default";
constexpr char cTemporarySuffix[] = ".tmp";
constexpr char cLockSuffix[] = ".lock";
// The mode of a configuration file made where there was none: it holds
// passwords.
constexpr mode_t cNewFileMode = 0600;

void Complain(const char* text) { std::fputs(text, stderr); }

bool StatPath(const std::string& path, struct stat& status) {
    return FileSystemCalls::The().Stat(path.c_str(), &status) == 0;
}

// Replaces the file at path by text, so that the path names at every moment
// either the old file or the new one, whole: the text goes to path + ".tmp",
// made with the mode and owner of model (0600 without one) before any byte is
// written, flushed to the disk, then renamed over path. On success written is
// the stamp of the new file. On failure the temporary file is removed.
bool ReplaceFile(const std::string& path, const std::string& text, const struct stat* model, FileStamp& written) {
    std::string temporary = path + cTemporarySuffix;
    // Without a model there is no file at path yet: nothing to take the
    // mode from, so the default applies.
    FileReplacementPermissions permissions{.model = model, .newFileMode = cNewFileMode};
    try {
        struct stat status = FileReplacement::ReplaceWith(FileLocation(path.c_str()), FileLocation(temporary.c_str()),
                                                          ConstData(text), permissions);
        written = FileStamp::Of(status);
    } catch (const FileIOError&) {
        return false;
    }
    return true;
}

// An exclusive record lock on the side file path + ".lock", waited for at
// most SideFileLockWait(), held while the object lives. Record locks exclude
// processes: threads of this process are kept apart by the configuration
// lock, which is always taken first. Only this class opens the side file, so
// no other close of it can drop the lock early. A lock still held by another
// process when the wait is over throws ConfigurationLockTimeoutError; any
// other failure leaves the lock not held.
class SideFileLock {
public:
    // The side file, when it has to be made, takes the mode and owner of
    // model (none: the default mode).
    SideFileLock(const std::string& path, const struct stat* model) { Lock(path, model, false); }
    // The same with the configuration file at path as the model, looked at
    // only when the side file has to be made (mostly it is there).
    explicit SideFileLock(const std::string& path) { Lock(path, nullptr, true); }
    SideFileLock(const SideFileLock&) = delete;
    SideFileLock& operator=(const SideFileLock&) = delete;

    bool Held() const { return m_fd.IsOpen(); }

private:
    void Lock(const std::string& path, const struct stat* model, bool modelIsTheFile) {
        const FileSystemCalls& calls = FileSystemCalls::The();
        std::string side = path + cLockSuffix;
        constexpr int cFlags = O_RDWR | O_NOFOLLOW | O_CLOEXEC;
        // Mostly the side file is there from an earlier save; otherwise it
        // is made, exclusively, since another process may make it at the
        // same time.
        m_fd.Reset(calls.Open(side.c_str(), cFlags, 0));
        if (!m_fd.IsOpen() && errno == ENOENT) {
            struct stat status;
            if (modelIsTheFile) model = StatPath(path, status) ? &status : nullptr;
            m_fd.Reset(calls.Open(side.c_str(), cFlags | O_CREAT | O_EXCL, cNewFileMode));
            // A side file made just now takes the configuration file's mode
            // and owner, so that every process that may write the
            // configuration may also lock it. Where that fails the lock still
            // works for this process, which is all this save needs.
            if (m_fd.IsOpen()) {
                if (model) FileReplacement::TakeModeAndOwner(m_fd.Get(), *model);
            } else if (errno == EEXIST) {
                m_fd.Reset(calls.Open(side.c_str(), cFlags, 0));
            }
        }
        if (!m_fd.IsOpen()) return;
        if (!WaitForLock()) m_fd.Reset();
    }

    // Tries the lock without blocking until it is taken or the wait is over:
    // a blocking wait could not be given up.
    bool WaitForLock() {
        // Short enough to follow a peer's save closely, long enough not to
        // spin.
        constexpr std::chrono::milliseconds cRetryInterval{5};
        auto deadline = std::chrono::steady_clock::now() + SideFileLockWait();
        for (;;) {
            struct flock lock = WholeFileLock(F_WRLCK);
            if (RETRY_fcntl(m_fd.Get(), F_SETLK, &lock) == 0) return true;
            if (errno != EAGAIN && errno != EACCES) return false;
            auto now = std::chrono::steady_clock::now();
            if (now >= deadline) throw ConfigurationLockTimeoutError(errno);
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(cRetryInterval, deadline - now));
        }
    }

    FileDescriptor m_fd;
};

// A save that could not get the side file's lock in time says so.
void ComplainOfLockTimeout(const std::string& path) {
    std::string message = "Could not lock config file '" + path + cLockSuffix + "': ConfigurationLockTimeoutError\n";
    Complain(message.c_str());
}

void FreeTables(ConfigurationState& s) {
    s.client.reset();
    s.relay.reset();
}

// Copies the ".default" template to the missing client file, through the
// same replacement as a save. The copy takes the template's mode and owner
// without any right for other users: a template is commonly installed
// readable by everyone, and the file made from it will hold passwords.
void CopyDefaultFile(const std::string& path) {
    std::string defaultPath = path + cDefaultSuffix;
    struct stat defaultStatus;
    if (!StatPath(defaultPath, defaultStatus)) {
        Complain("No default config file found\n");
        return;
    }
    constexpr mode_t cOthersBits = 0007;
    defaultStatus.st_mode &= ~cOthersBits;
    std::string text;
    try {
        StringReceiver receiver(text);
        ReadFile(FileLocation(defaultPath.c_str()), receiver, 0);
    } catch (const FileIOError&) {
        Complain("Error copying default config file\n");
        return;
    }
    try {
        SideFileLock side(path, &defaultStatus);
        struct stat status;
        // Another process may have made the file while this one waited.
        if (StatPath(path, status)) return;
        FileStamp ignored;
        if (!side.Held() || !ReplaceFile(path, text, &defaultStatus, ignored)) {
            Complain("Error copying default config file\n");
        }
    } catch (const ConfigurationLockTimeoutError&) {
        ComplainOfLockTimeout(path);
    }
}

void ComplainOfKind(const std::string& path) {
    std::string message = "Config file '" + path + "' is not a regular file\n";
    Complain(message.c_str());
}

// Opens the client file for appending, which makes an empty one when there
// is still none; false (after the message) when that fails or finds no
// regular file. O_NONBLOCK: a FIFO put there must not stop the process.
bool TouchClientFile(const std::string& path) {
    FileSystemCalls& calls = FileSystemCalls::The();
    struct stat status;
    if (StatPath(path, status) && !S_ISREG(status.st_mode)) {
        ComplainOfKind(path);
        return false;
    }
    constexpr int cFlags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    FileDescriptor fd(calls.Open(path.c_str(), cFlags, cNewFileMode));
    if (!fd.IsOpen()) {
        std::string message = "Could not open config file '" + path + "': " + std::strerror(errno) + "\n";
        Complain(message.c_str());
        return false;
    }
    // Something else may have been put there since the look.
    if (calls.FStat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        ComplainOfKind(path);
        return false;
    }
    return true;
}

void Reparse(ConfigurationState& s) {
    s.parsed = true;
    const char* clientVariable = std::getenv(cClientConfigPathVariable);
    const char* relayVariable = std::getenv(cRelayConfigPathVariable);
    if (!clientVariable) {
        Complain(cMustBeSet);
        return;
    }
    std::string clientPath = clientVariable;
    struct stat status;
    if (!StatPath(clientPath, status)) CopyDefaultFile(clientPath);
    if (!TouchClientFile(clientPath)) return;
    if (!StatPath(clientPath, status)) return;
    // The stamps are taken before the files are read: a change that lands in
    // between only makes the next look reload again.
    FileStamp clientStamp = FileStamp::Of(status);
    bool changed = clientStamp != s.clientStamp;
    FileStamp relayStamp = s.relayStamp;
    if (relayVariable && StatPath(relayVariable, status)) {
        relayStamp = FileStamp::Of(status);
        changed = changed || relayStamp != s.relayStamp;
    }
    if (!changed) return;
    // The files are read before any table is replaced, and a stamp is kept
    // only once its file was read: a file that could not be read whole (a
    // read error, or one rewritten in place while it was read) leaves the
    // tables loaded before, and is tried again at the next reload rather
    // than leaving the process without its settings until the file changes.
    OwnedDictionary client(ini_load(FileLocation(clientPath.c_str())));
    if (!client) return;
    s.client = std::move(client);
    s.clientStamp = clientStamp;
    if (!relayVariable) {
        s.relay.reset();
        return;
    }
    OwnedDictionary relay(ini_load(FileLocation(relayVariable)));
    // A relay file that is gone leaves no table; one that is there but could
    // not be read leaves the one before.
    if (!relay && relayStamp.present && StatPath(relayVariable, status)) return;
    s.relay = std::move(relay);
    s.relayStamp = relayStamp;
}

ConfigurationState& Loaded(ConfigurationState& s) {
    if (!s.parsed) Reparse(s);
    return s;
}

std::string TableKey(const char* path, const char* name) { return std::string(path) + ":" + name; }

const char* Lookup(const ConfigurationState& s, const char* path, const char* name) {
    if (!s.client || !path || !name) return nullptr;
    std::string key = TableKey(path, name);
    const char* value = dictionary_get(s.client.get(), key.c_str());
    if (!value && s.relay) value = dictionary_get(s.relay.get(), key.c_str());
    return value;
}

// The condition of a write: the changes are made only when accept agrees
// with the value of name as the table then has it.
struct WriteCondition {
    const char* name;
    const std::function<bool(const char*)>& accept;
    bool& refused;
};

// Makes the changes to the section in the client table unless the condition
// refuses them; false when it does.
bool Apply(ConfigurationState& s, const char* path, std::span<const RegValueChange> changes,
           const WriteCondition* condition) {
    if (condition) {
        condition->refused = !condition->accept(Lookup(s, path, condition->name));
        if (condition->refused) return false;
    }
    dictionary* table = s.client.get();
    ini_add_entry(table, path, nullptr, nullptr);
    for (const RegValueChange& change : changes) ini_add_entry(table, path, change.name, change.text);
    return true;
}

// Sets (or, with a null text, removes) values of one section and saves the
// client file.
bool WriteValues(const char* path, std::span<const RegValueChange> changes, const WriteCondition* condition) {
    ConfigurationState& s = State();
    AccessLocker locker(s.lock);
    Loaded(s);
    if (!path || !IsSafeSectionPath(path)) return false;
    for (const RegValueChange& change : changes) {
        if (!change.name || !IsSafeValueName(change.name)) return false;
    }
    const char* variable = std::getenv(cClientConfigPathVariable);
    if (!variable) {
        // The change stays in the table (when there is one); every write
        // without the variable says so.
        if (s.client) Apply(s, path, changes, condition);
        Complain(cMustBeSet);
        return false;
    }
    if (!s.client) return false;
    std::string clientPath = variable;
    std::optional<SideFileLock> side;
    try {
        side.emplace(clientPath);
    } catch (const ConfigurationLockTimeoutError&) {
        ComplainOfLockTimeout(clientPath);
        Apply(s, path, changes, condition);
        return false;
    }
    // Looked at under the side lock: another process may have saved while
    // this one waited for it.
    struct stat status;
    bool exists = StatPath(clientPath, status);
    if (!side->Held()) {
        Apply(s, path, changes, condition);
        return false;
    }
    if (exists && FileStamp::Of(status) != s.clientStamp) {
        std::string text;
        if (!ini_read_text(FileLocation(clientPath.c_str()), text, status)) {
            // Writing without having read the others' edits would drop them.
            Apply(s, path, changes, condition);
            return false;
        }
        ini_merge_text(s.client.get(), ConstData(text));
        s.clientStamp = FileStamp::Of(status);
    }
    // The condition is tested only now, on the merged table: a newer change
    // another process saved since this one loaded the file must count.
    if (!Apply(s, path, changes, condition)) return false;
    FileStamp written;
    if (!ReplaceFile(clientPath, ini_dump_text(s.client.get()), exists ? &status : nullptr, written)) return false;
    s.clientStamp = written;
    return true;
}

// strtoul in base 10 with a 32-bit unsigned long.
uint32_t StrToUL32(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    uint64_t magnitude = 0;
    bool overflow = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + static_cast<uint64_t>(*p - '0');
        if (magnitude > UINT32_MAX) {
            overflow = true;
            magnitude = UINT32_MAX;
        }
    }
    if (overflow) return UINT32_MAX;
    uint32_t value = static_cast<uint32_t>(magnitude);
    return negative ? 0u - value : value;
}

}  // namespace

AccessLock& ConfigurationLock() { return State().lock; }

std::chrono::milliseconds SideFileLockWait() { return std::chrono::milliseconds(gSideFileLockWait.load()); }

SideFileLockWaitOverride::SideFileLockWaitOverride(std::chrono::milliseconds wait) : m_saved(SideFileLockWait()) {
    gSideFileLockWait = wait.count();
}

SideFileLockWaitOverride::~SideFileLockWaitOverride() { gSideFileLockWait = m_saved.count(); }

void ReparseConfigFile() {
    ConfigurationState& s = State();
    AccessLocker locker(s.lock);
    Reparse(s);
}

bool GetRegString(int32_t, const char* path, const char* name, const char*& value) {
    ConfigurationState& s = State();
    AccessLocker locker(s.lock);
    const char* found = Lookup(Loaded(s), path, name);
    if (!found) return false;
    value = found;
    return true;
}

bool GetRegString(int32_t root, const char* path, const char* name, char* buffer, uint32_t* size) {
    AccessLocker locker(ConfigurationLock());
    const char* value = nullptr;
    if (!size || !GetRegString(root, path, name, value)) return false;
    size_t length = std::strlen(value);
    if (!buffer) {
        if (length >= UINT32_MAX) return false;
        *size = static_cast<uint32_t>(length + 1);
        return true;
    }
    if (length >= *size) return false;
    std::memcpy(buffer, value, length + 1);
    *size = static_cast<uint32_t>(length);
    return true;
}

bool GetRegUint32(int32_t root, const char* path, const char* name, uint32_t& value) {
    AccessLocker locker(ConfigurationLock());
    const char* text = nullptr;
    if (!GetRegString(root, path, name, text)) return false;
    value = StrToUL32(text);
    return true;
}

bool GetRegInt64(int32_t root, const char* path, const char* name, int64_t& value) {
    AccessLocker locker(ConfigurationLock());
    const char* text = nullptr;
    if (!GetRegString(root, path, name, text)) return false;
    value = std::strtoll(text, nullptr, 10);
    return true;
}

bool GetRegUint64(int32_t root, const char* path, const char* name, uint64_t& value) {
    AccessLocker locker(ConfigurationLock());
    const char* text = nullptr;
    if (!GetRegString(root, path, name, text)) return false;
    uint64_t number = value;
    if (!ConstDataToUint64(ConstData(text), number)) return false;
    value = number;
    return true;
}

bool SetRegString(int32_t, const char* path, const char* name, const char* text) {
    RegValueChange change{name, text ? text : ""};
    return WriteValues(path, std::span(&change, 1), nullptr);
}

bool SetRegString(int32_t root, const char* path, const char* name, ConstData text) {
    std::string copy(text.Chars(), text.Length());
    return SetRegString(root, path, name, copy.c_str());
}

bool SetRegUint32(int32_t root, const char* path, const char* name, uint32_t value, bool) {
    return SetRegString(root, path, name, MakeAsciiDecimalNumeral(value));
}

bool SetRegInt64(int32_t root, const char* path, const char* name, int64_t value) {
    return SetRegString(root, path, name, Numeral(static_cast<long long>(value)).Text());
}

bool SetRegUint64(int32_t root, const char* path, const char* name, uint64_t value) {
    return SetRegString(root, path, name, Numeral(static_cast<unsigned long long>(value)).Text());
}

bool DeleteRegString(int32_t, const char* path, const char* name) {
    RegValueChange change{name, nullptr};
    return WriteValues(path, std::span(&change, 1), nullptr);
}

bool SetRegValuesIf(int32_t, const char* path, std::span<const RegValueChange> changes, const char* conditionName,
                    const std::function<bool(const char*)>& accept, bool& refused) {
    refused = false;
    if (!conditionName) return false;
    WriteCondition condition{conditionName, accept, refused};
    return WriteValues(path, changes, &condition);
}

bool RegKeyExists(int32_t, const char* key) {
    ConfigurationState& s = State();
    AccessLocker locker(s.lock);
    Loaded(s);
    if (!s.client || !key) return false;
    return ini_find_entry(s.client.get(), key) || (s.relay && ini_find_entry(s.relay.get(), key));
}

// Enumeration handles: -1 and the indexes of the client table's section
// entries, then -2 - i for the relay table's section entry i. The relay's
// own indexes stay valid while writes append to the client table.
constexpr int32_t cStartHandle = -1;
bool IsRelayHandle(int32_t handle) { return handle < cStartHandle; }
int32_t RelayIndex(int32_t handle) { return -2 - handle; }
int32_t RelayHandle(int32_t index) { return -2 - index; }

bool GetRegNextSectionName(int32_t, int32_t& handle, const char*& name) {
    ConfigurationState& s = State();
    AccessLocker locker(s.lock);
    Loaded(s);
    if (!s.client) return false;
    const char* found = nullptr;
    if (!IsRelayHandle(handle)) {
        int32_t next = ini_getnextsection(s.client.get(), handle);
        if (next >= 0 && ini_getsecname_fromhandle(s.client.get(), next, &found)) {
            handle = next;
            name = found;
            return true;
        }
    }
    if (!s.relay) return false;
    // Then the relay's sections the client table does not have (those it
    // has were given above, their values falling through to the relay's).
    int32_t index = IsRelayHandle(handle) ? RelayIndex(handle) : cStartHandle;
    while ((index = ini_getnextsection(s.relay.get(), index)) >= 0) {
        if (!ini_getsecname_fromhandle(s.relay.get(), index, &found)) return false;
        if (ini_find_entry(s.client.get(), found)) continue;
        handle = RelayHandle(index);
        name = found;
        return true;
    }
    return false;
}

bool GetRegSectionValue(int32_t, int32_t handle, const char* name, const char*& value) {
    ConfigurationState& s = State();
    AccessLocker locker(s.lock);
    Loaded(s);
    if (!s.client || !name) return false;
    const char* found = nullptr;
    if (IsRelayHandle(handle)) {
        if (!s.relay || !ini_getnamedvalue(s.relay.get(), RelayIndex(handle), name, &found) || !found) return false;
        value = found;
        return true;
    }
    const char* section = nullptr;
    if (!ini_getsecname_fromhandle(s.client.get(), handle, &section)) return false;
    if (ini_getnamedvalue(s.client.get(), handle, name, &found) && found) {
        value = found;
        return true;
    }
    if (!s.relay) return false;
    found = dictionary_get(s.relay.get(), TableKey(section, name).c_str());
    if (!found) return false;
    value = found;
    return true;
}

void ResetConfigurationForTesting() {
    ConfigurationState& s = State();
    AccessLocker locker(s.lock);
    FreeTables(s);
    s.parsed = false;
    s.clientStamp = FileStamp();
    s.relayStamp = FileStamp();
}
