#include "runtime/processes/KnownProcesses.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// A quarter of the descriptor limit: the rest stays for the agent's files,
// sockets and children.
constexpr uint64_t cHeldShareOfLimit = 4;

bool IsProcessFileSystem(const char* root) {
    struct statfs info;
    return statfs(root, &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

uint32_t MaxHeld() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    uint64_t share = limit.rlim_cur == RLIM_INFINITY ? KnownProcesses::cMaxHeldProcesses
                                                       : limit.rlim_cur / cHeldShareOfLimit;
    return static_cast<uint32_t>(std::min<uint64_t>(share, KnownProcesses::cMaxHeldProcesses));
}

// The short name in a "comm" file: its text less the line end the file
// system puts after it. False when the process is gone or the name does not
// fit a record (the stat reader refuses the same names).
bool ReadName(int fd, char (&name)[UnixPlatform::cProcessNameSize]) {
    // One byte more than a record holds: a name that fills it is refused.
    char text[UnixPlatform::cProcessNameSize + 1];
    ssize_t got = 0;
    do {
        got = pread(fd, text, sizeof text, 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0 || text[got - 1] != '\n') return false;
    size_t length = static_cast<size_t>(got) - 1;
    if (length + 1 > sizeof name || std::memchr(text, '\0', length)) return false;
    std::memcpy(name, text, length);
    name[length] = '\0';
    return true;
}

// The start as the stat reader makes it from the boot time; false where it
// would refuse the sum.
bool StartAt(int64_t bootSeconds, int64_t startAfterBoot, Instant& start) {
    if (bootSeconds < 0 || startAfterBoot > INT64_MAX / 1000000 - bootSeconds) return false;
    start = Instant((bootSeconds + startAfterBoot) * 1000000);
    return true;
}

}  // namespace

KnownProcesses::KnownProcesses(const char* procRoot, Reading reading)
    : m_procRoot(procRoot),
      m_reading(IsProcessFileSystem(procRoot) ? reading : Reading::cFullWalk),
      m_maxHeld(MaxHeld()) {}

void KnownProcesses::BeginRefresh() { ++m_refresh; }

void KnownProcesses::EndRefresh() {
    for (auto it = m_known.begin(); it != m_known.end();) {
        it = it->second.refresh == m_refresh ? std::next(it) : m_known.erase(it);
    }
}

bool KnownProcesses::Record(uint32_t pid, int64_t bootSeconds, UnixPlatform::ProcessRecord& record) {
    if (!ByDifference()) return UnixPlatform::ReadProcessRecord(m_procRoot.c_str(), pid, bootSeconds, record);
    auto found = m_known.find(pid);
    if (found == m_known.end()) return ReadNew(pid, bootSeconds, record);
    Known& known = found->second;
    if (!ReadName(known.comm.Get(), record.name)) {
        // Gone since the last refresh; a listed number is a new process. A
        // name that no longer fits reads again in full, and is refused there.
        m_known.erase(found);
        return ReadNew(pid, bootSeconds, record);
    }
    known.refresh = m_refresh;
    return StartAt(bootSeconds, known.startAfterBoot, record.start);
}

bool KnownProcesses::ReadNew(uint32_t pid, int64_t bootSeconds, UnixPlatform::ProcessRecord& record) {
    // The descriptor is opened before the record is read, so that it holds
    // the process the record describes (or one that ended before it).
    FileDescriptor comm;
    if (m_known.size() < m_maxHeld) {
        std::string path = m_procRoot + "/" + std::to_string(pid) + "/comm";
        comm.Reset(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    }
    if (!UnixPlatform::ReadProcessRecord(m_procRoot.c_str(), pid, bootSeconds, record)) return false;
    if (!comm.IsOpen()) return true;
    // Still readable after the record: the same process, whose name the
    // record gave. Otherwise it ended meanwhile and is read in full next time.
    char name[UnixPlatform::cProcessNameSize];
    if (!ReadName(comm.Get(), name)) return true;
    Known& known = m_known[pid];
    known.comm = std::move(comm);
    known.startAfterBoot = record.start.Microseconds() / 1000000 - bootSeconds;
    known.refresh = m_refresh;
    return true;
}
