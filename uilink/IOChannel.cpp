#include "uilink/IOChannel.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <string_view>
#include <vector>

#include "foundation/errors/DebuggableException.h"
#include "runtime/control/ThreadKiller.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/threads/MilliSecondSleep.h"
#include "runtime/threads/PortableThread.h"
#include "runtime/unix/UnixDescriptors.h"
#include "uilink/IOChannelError.h"
#include "uilink/IOMan.h"
#include "uilink/UIChannelCalls.h"
#include "uilink/UIFrame.h"
#include "foundation/errors/CaughtException.h"
#include "runtime/logs/EMsg.h"

extern char** environ;

namespace {

// How often the writer looks at its queue.
constexpr uint32_t cWriterPollMilliseconds = 100;
// How long a child whose set-up failed waits before it exits, so that a
// program that cannot start is not started again at once.
constexpr unsigned cChildFailurePauseSeconds = 30;
constexpr int cChildFailureStatus = -1;
constexpr size_t cPasswordBufferStart = 16384;
constexpr size_t cPasswordBufferLimit = 1 << 20;
constexpr mode_t cSessionFolderMode = 0700;

// The child's failure texts (written with " (<errno>)" and a line feed).
constexpr char cCloseToChildWriteText[] = "Child close of 'to child' write pipe failed";
constexpr char cCloseFromChildReadText[] = "Child close of 'from child' read pipe failed";
constexpr char cDupStdinText[] = "Child dup stdin failed";
constexpr char cCloseToChildReadText[] = "Child close of 'to child' read pipe failed";
constexpr char cDupStdoutText[] = "Child dup stdout failed";
constexpr char cCloseFromChildWriteText[] = "Child close of 'from child' write pipe failed";
constexpr char cMoveStdoutText[] = "Child move of 'from child' write pipe failed";
constexpr char cSetGroupsText[] = "Child setgroups failed";
constexpr char cSetGidText[] = "Child setgid failed";
constexpr char cSetUidText[] = "Child setuid failed";
constexpr char cExecText[] = "Child execle returned";

// Everything the child needs, made before the fork: the child only reads it.
struct ChildPlan {
    const char* path;
    char* const* argv;
    char* const* envp;
    int toChildRead;
    int toChildWrite;
    int fromChildRead;
    int fromChildWrite;
    bool switchUser;
    uid_t uid;
    gid_t gid;
    const gid_t* groups;
    size_t groupCount;
};

// Async-signal-safe: writes text, " (", error in decimal, ")" and a line
// feed to fd, closes it, pauses and ends the child.
[[noreturn]] void ChildFails(int fd, const char* text, int error) {
    const UIChannelCalls& calls = UIChannelCalls::The();
    char line[160];
    size_t length = 0;
    for (const char* c = text; *c && length < sizeof line - 16; ++c) line[length++] = *c;
    line[length++] = ' ';
    line[length++] = '(';
    unsigned value = error < 0 ? 0u - static_cast<unsigned>(error) : static_cast<unsigned>(error);
    if (error < 0) line[length++] = '-';
    char digits[12];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) line[length++] = digits[--count];
    line[length++] = ')';
    line[length++] = '\n';
    size_t written = 0;
    while (written < length) {
        const ssize_t put = calls.Write(fd, line + written, length - written);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        written += static_cast<size_t>(put);
    }
    calls.Close(fd);
    calls.ChildPause(cChildFailurePauseSeconds);
    _exit(cChildFailureStatus);
}

// A descriptor that is already where it belongs must still survive exec.
bool KeepAcrossExec(int fd) {
    const int flags = fcntl(fd, F_GETFD);
    return flags >= 0 && fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC) == 0;
}

// The child between fork and exec: async-signal-safe calls only, over the
// plan. Never returns.
[[noreturn]] void RunChild(const ChildPlan& plan) {
    const UIChannelCalls& calls = UIChannelCalls::The();
    int out = plan.fromChildWrite;
    if (calls.Close(plan.toChildWrite) != 0) ChildFails(out, cCloseToChildWriteText, errno);
    if (calls.Close(plan.fromChildRead) != 0) ChildFails(out, cCloseFromChildReadText, errno);
    if (out == 0) {
        // Standard input is about to be taken: move the output end away first.
        const int moved = fcntl(out, F_DUPFD, 3);
        if (moved < 0) ChildFails(out, cMoveStdoutText, errno);
        calls.Close(out);
        out = moved;
    }
    if (plan.toChildRead != 0) {
        if (calls.Dup2(plan.toChildRead, 0) < 0) ChildFails(out, cDupStdinText, errno);
        if (calls.Close(plan.toChildRead) != 0) ChildFails(out, cCloseToChildReadText, errno);
    } else if (!KeepAcrossExec(0)) {
        ChildFails(out, cDupStdinText, errno);
    }
    if (out != 1) {
        if (calls.Dup2(out, 1) < 0) ChildFails(out, cDupStdoutText, errno);
        if (calls.Close(out) != 0) ChildFails(1, cCloseFromChildWriteText, errno);
        out = 1;
    } else if (!KeepAcrossExec(1)) {
        ChildFails(out, cDupStdoutText, errno);
    }
    // The program runs as the user: none of the agent's other descriptors
    // go with it.
    CloseFileDescriptors(3);
    if (plan.switchUser) {
        if (setgroups(plan.groupCount, plan.groups) != 0) ChildFails(out, cSetGroupsText, errno);
        if (setgid(plan.gid) != 0) ChildFails(out, cSetGidText, errno);
        if (setuid(plan.uid) != 0) ChildFails(out, cSetUidText, errno);
    }
    execve(plan.path, plan.argv, plan.envp);
    ChildFails(out, cExecText, errno);
}

// The password entry of a user: its ids and home directory.
struct UserEntry {
    uid_t uid = 0;
    gid_t gid = 0;
    std::string home;
};

// False when the database has no such user (or cannot be read).
bool LookUpUser(const std::string& name, UserEntry& user) {
    const UIChannelCalls& calls = UIChannelCalls::The();
    std::vector<char> buffer(cPasswordBufferStart);
    for (;;) {
        passwd entry{};
        passwd* result = nullptr;
        const int error = calls.GetPasswordEntry(name.c_str(), &entry, buffer.data(), buffer.size(), &result);
        if (error == ERANGE && buffer.size() < cPasswordBufferLimit) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || !result) return false;
        user.uid = result->pw_uid;
        user.gid = result->pw_gid;
        user.home = result->pw_dir ? result->pw_dir : "";
        return true;
    }
}

// The user's supplementary groups from the group database, its own group
// among them.
std::vector<gid_t> UserGroups(const std::string& name, gid_t gid) {
    std::vector<gid_t> groups(16);
    for (;;) {
        int count = static_cast<int>(groups.size());
        if (getgrouplist(name.c_str(), gid, groups.data(), &count) >= 0) {
            groups.resize(static_cast<size_t>(count));
            return groups;
        }
        if (static_cast<size_t>(count) <= groups.size()) count = static_cast<int>(groups.size()) * 2;
        groups.resize(static_cast<size_t>(count));
    }
}

// The agent's own LANG* and LC_* variables in its order, the display and the
// user's X authority file; nothing else.
std::vector<std::string> ChildEnvironment(const std::string& home) {
    std::vector<std::string> environment;
    for (char** variable = environ; variable && *variable; ++variable) {
        const std::string_view text(*variable);
        if (text.starts_with("LANG") || text.starts_with("LC_")) environment.emplace_back(text);
    }
    environment.emplace_back("DISPLAY=:0.0");
    std::string authority = "XAUTHORITY=" + home;
    if (!home.ends_with('/')) authority += '/';
    authority += ".Xauthority";
    environment.push_back(std::move(authority));
    return environment;
}

std::vector<char*> PointerArray(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Removes whatever is at the session folder; a symbolic link goes as a link
// and is never followed. False when something stays.
bool RemoveSessionFolder(const FileLocation& folder) {
    try {
        struct stat status {};
        if (FileSystemCalls::The().LStat(folder.FullPathName(), &status) != 0) return errno == ENOENT;
        if (S_ISDIR(status.st_mode)) {
            FileUtilities::DeleteBelowDataDirectoryTree(folder, nullptr);
        } else {
            FileUtilities::ForceNonexistence(folder);
        }
        return true;
    } catch (const DebuggableException&) {
        return false;
    }
}

// Makes the session folder anew, for the user alone. The folder's parent may
// be open to every user: a name somebody put there in the meantime fails
// the creation, and the owner and mode are set on the very directory made.
bool MakeSessionFolder(const FileLocation& folder, const UserEntry& user) {
    const FileSystemCalls& calls = FileSystemCalls::The();
    if (calls.MkDir(folder.FullPathName(), cSessionFolderMode) != 0) return false;
    const int fd = calls.Open(folder.FullPathName(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) return false;
    struct stat status {};
    const bool made = calls.FStat(fd, &status) == 0 && status.st_uid == geteuid() &&
                      calls.FChOwn(fd, user.uid, user.gid) == 0 && calls.FChMod(fd, cSessionFolderMode) == 0;
    calls.Close(fd);
    return made;
}

// Puts "/dev/null" on the descriptor's number (close-on-exec, like the pipe
// end it replaces): whoever blocks on the old end goes on blocking on it,
// the pipe's other side sees end of file, and the number stays taken.
void ParkOnDevNull(int fd) {
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0 || dup3(null, fd, O_CLOEXEC) < 0) {
        // No descriptor to spare: the pipe end must still go.
        if (null >= 0) close(null);
        close(fd);
        return;
    }
    close(null);
}

}  // namespace

// The two agent-side pipe ends of one start, shared by the channel and its
// two threads; closed when the last of them lets go.
class IOChannel::Pipes {
public:
    Pipes(int readFd, int writeFd) : m_read(readFd), m_write(writeFd) {}
    ~Pipes() {
        if (m_write > 0) UIChannelCalls::The().Close(m_write);
        if (m_read > 0) UIChannelCalls::The().Close(m_read);
    }
    Pipes(const Pipes&) = delete;
    Pipes& operator=(const Pipes&) = delete;

    int ReadFd() const { return m_read; }
    int WriteFd() const { return m_write; }
    // Cuts both pipes without giving the numbers free.
    void Park() {
        if (m_write > 0) ParkOnDevNull(m_write);
        if (m_read > 0) ParkOnDevNull(m_read);
    }

private:
    int m_read;
    int m_write;
};

// What a pipe thread owns: one reference to the channel and the pipes of its
// start.
struct IOChannel::ThreadHolder {
    IOChannel* channel;
    std::shared_ptr<Pipes> pipes;
    uint64_t generation;
};

IOChannel::IOChannel(uint32_t channelId, UIMessageQueue& incoming, IOMan& manager, const std::string& userName)
    : m_channelId(channelId), m_incoming(incoming), m_manager(manager), m_userName(userName) {}

IOChannel::~IOChannel() {
    // Both threads have let go (each held a reference).
    if (m_writeThread) m_writeThread->Abandon();
    if (m_readThread) m_readThread->Abandon();
}

IOChannelStatus IOChannel::Failure(uint32_t code, bool beforeLaunch) const {
    IOChannelStatus status;
    status.code = code;
    status.tryCount = m_tryCount;
    status.failedBeforeLaunch = beforeLaunch;
    return status;
}

IOChannelStatus IOChannel::Start(const SessionInfo& session, const FileLocation& program,
                                 const FileLocation& sessionDirectory, const std::string& uiArgument,
                                 UIEnableMode mode) {
    {
        AccessLocker locker(m_stateLock);
        m_failedBeforeLaunch = true;
        // A start begins a new program: whatever the channel was told
        // before (an initialisation while it was killed included), the new
        // program gets nothing until it reports ready.
        m_state = cNotReady;
    }
    if (mode == UIEnableMode::None) return Failure(IOChannelStatus::cDisabled, true);
    const FileLocation folder(sessionDirectory, std::to_string(m_channelId).c_str());
    const bool folderRemoved = RemoveSessionFolder(folder);
    std::string path = program.FullPathName();
    if (session.userName.empty()) return Failure(IOChannelStatus::cEmptyUserName, true);
    UserEntry user;
    if (!LookUpUser(session.userName, user)) return Failure(IOChannelStatus::cUnknownUser, true);
    if (!folderRemoved || !MakeSessionFolder(folder, user)) return Failure(IOChannelStatus::cSessionFolderFailed, true);

    // Everything the child uses is made here, before the fork.
    std::vector<std::string> arguments{cProgramName};
    if (!uiArgument.empty()) arguments.push_back(uiArgument);
    std::vector<std::string> environment = ChildEnvironment(user.home);
    const std::vector<char*> argv = PointerArray(arguments);
    const std::vector<char*> envp = PointerArray(environment);
    const std::vector<gid_t> groups = UserGroups(session.userName, user.gid);
    const bool switchUser = geteuid() == 0 || getuid() != user.uid;

    const UIChannelCalls& calls = UIChannelCalls::The();
    int toChild[2];
    if (calls.Pipe(toChild) != 0) return Failure(IOChannelStatus::cPipeToChildFailed, true);
    int fromChild[2];
    if (calls.Pipe(fromChild) != 0) {
        calls.Close(toChild[0]);
        calls.Close(toChild[1]);
        return Failure(IOChannelStatus::cPipeFromChildFailed, true);
    }
    const ChildPlan plan{path.c_str(), argv.data(), envp.data(), toChild[0], toChild[1], fromChild[0],
                         fromChild[1], switchUser, user.uid, user.gid, groups.data(), groups.size()};
    const pid_t child = calls.Fork();
    if (child < 0) {
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) calls.Close(fd);
        return Failure(IOChannelStatus::cForkFailed, true);
    }
    if (child == 0) RunChild(plan);

    {
        AccessLocker locker(m_stateLock);
        m_failedBeforeLaunch = false;
    }
    if (calls.Close(toChild[0]) != 0) {
        for (int fd : {toChild[1], fromChild[0], fromChild[1]}) calls.Close(fd);
        return Failure(IOChannelStatus::cCloseToChildReadFailed, false);
    }
    if (calls.Close(fromChild[1]) != 0) {
        calls.Close(toChild[1]);
        calls.Close(fromChild[0]);
        return Failure(IOChannelStatus::cCloseFromChildWriteFailed, false);
    }
    uint64_t generation = 0;
    {
        AccessLocker locker(m_stateLock);
        m_pipes = std::make_shared<Pipes>(fromChild[0], toChild[1]);
        generation = ++m_generation;
    }
    if (!StartThread(true)) return Failure(IOChannelStatus::cReaderThreadFailed, false);
    if (!StartThread(false)) return Failure(IOChannelStatus::cWriterThreadFailed, false);
    {
        AccessLocker locker(m_stateLock);
        m_remoteDisplay = false;
        // A pipe thread may have killed the channel already (a child that
        // failed at once): a process marked started then would count a
        // display that no kill takes back.
        if (m_generation == generation) m_processStarted = true;
    }
    return Failure(IOChannelStatus::cStarted, false);
}

bool IOChannel::StartThread(bool reader) {
    AddReference();
    m_runningThreads.fetch_add(1);
    {
        // The record is published and started under the state lock: a pipe
        // thread of this start that fails meanwhile kills the channel, and
        // Kill abandons the published records under the same lock, so it
        // never abandons (and frees) a record whose Start is still running.
        // The new thread waits on the lock in ThreadGoesOn until then.
        AccessLocker locker(m_stateLock);
        ThreadHolder* holder = new ThreadHolder{this, m_pipes, m_generation};
        PortableThread* thread =
            PortableThread::CreatePortableThreadSuspended(reader ? &ReadThreadEntry : &WriteThreadEntry, holder);
        if (thread) {
            PortableThread*& handle = reader ? m_readThread : m_writeThread;
            handle = thread;
            if (thread->Start()) return true;
            handle = nullptr;
            thread->Abandon();
        }
        delete holder;
    }
    m_runningThreads.fetch_sub(1);
    RemoveReference();
    return false;
}

void IOChannel::Kill(const IOChannelStatus& reason) {
    bool decrement = false;
    bool remote = false;
    {
        AccessLocker locker(m_stateLock);
        if (m_killed) return;
        if (m_pipes) {
            m_pipes->Park();
            m_pipes.reset();
        }
        if (m_writeThread) m_writeThread->Abandon();
        if (m_readThread) m_readThread->Abandon();
        m_writeThread = nullptr;
        m_readThread = nullptr;
        // The threads of this start may still fail later: that must not
        // kill the channel once it was started again.
        ++m_generation;
        m_killed = true;
        m_killEventLogged = !m_processStarted;
        m_killReason = reason;
        decrement = m_processStarted && m_state == cInitialized;
        remote = m_remoteDisplay;
        m_processStarted = false;
        m_stateChangeTime = Instant::Now();
        m_state = cNotReady;
    }
    if (decrement) m_manager.DecrementDisplayCount(remote);
    // Its requests may be the manager's to answer now.
    m_manager.Wake();
}

void IOChannel::Unkill() {
    AccessLocker locker(m_stateLock);
    m_killed = false;
}

bool IOChannel::Killed() const {
    AccessLocker locker(m_stateLock);
    return m_killed;
}

IOChannelStatus IOChannel::GetKillReason() const {
    AccessLocker locker(m_stateLock);
    return m_killReason;
}

bool IOChannel::GetKillEventLogged() const {
    AccessLocker locker(m_stateLock);
    return m_killEventLogged;
}

void IOChannel::SetKillEventLogged() {
    AccessLocker locker(m_stateLock);
    m_killEventLogged = true;
}

Instant IOChannel::GetStateChangeTime() const {
    AccessLocker locker(m_stateLock);
    return m_stateChangeTime;
}

bool IOChannel::FailedBeforeLaunch() const {
    AccessLocker locker(m_stateLock);
    return m_failedBeforeLaunch;
}

bool IOChannel::ProcessStarted() const {
    AccessLocker locker(m_stateLock);
    return m_processStarted;
}

void IOChannel::SetInitialized() {
    bool started = false;
    bool remote = false;
    {
        AccessLocker locker(m_stateLock);
        m_state = cInitialized;
        started = m_processStarted;
        remote = m_remoteDisplay;
    }
    if (started) m_manager.IncrementDisplayCount(remote);
}

uint32_t IOChannel::GetTryCount() const {
    AccessLocker locker(m_stateLock);
    return m_tryCount;
}

void IOChannel::SetTryCount(uint32_t count) {
    AccessLocker locker(m_stateLock);
    m_tryCount = count;
}

uint32_t IOChannel::GetState() const {
    AccessLocker locker(m_stateLock);
    return m_state;
}

void IOChannel::SetState(uint32_t state) {
    AccessLocker locker(m_stateLock);
    m_state = state;
}

bool IOChannel::ShouldLogUIUserLogin() {
    AccessLocker locker(m_stateLock);
    if (!(m_killed && m_failedBeforeLaunch)) return true;
    const Instant now = Instant::Now();
    if (m_launchFailureLogged && now >= m_lastLaunchFailureLog &&
        now - m_lastLaunchFailureLog < TimeInterval::Seconds(cLogFailedBeforeUILaunchIntervalSeconds)) {
        return false;
    }
    m_launchFailureLogged = true;
    m_lastLaunchFailureLog = now;
    return true;
}

uint32_t IOChannel::AddReference() {
    AccessLocker locker(m_refLock);
    return ++m_refCount;
}

uint32_t IOChannel::RemoveReference() {
    uint32_t count = 0;
    {
        AccessLocker locker(m_refLock);
        if (m_refCount > 0) --m_refCount;
        count = m_refCount;
    }
    if (count == 0) delete this;
    return count;
}

uint32_t IOChannel::GetRefCount() const {
    AccessLocker locker(m_refLock);
    return m_refCount;
}

void IOChannel::Sleep(uint32_t milliseconds) { MilliSecondSleep(milliseconds); }

void IOChannel::WriteMessageToPipe(UIMessage& message) {
    std::shared_ptr<Pipes> pipes;
    {
        AccessLocker locker(m_stateLock);
        pipes = m_pipes;
    }
    if (!pipes) throw IOChannelError(IOChannelStatus::cLengthWriteFailed, EBADF);
    WriteUIFrame(pipes->WriteFd(), message);
}

void IOChannel::ReadMessageFromPipe(UIMessage& message) {
    std::shared_ptr<Pipes> pipes;
    {
        AccessLocker locker(m_stateLock);
        pipes = m_pipes;
    }
    if (!pipes) throw IOChannelError(IOChannelStatus::cLengthReadFailed, EBADF);
    ReadUIFrame(pipes->ReadFd(), m_channelId, message);
}

bool IOChannel::ThreadGoesOn(uint64_t generation, bool reader) const {
    if (ThreadKiller::m_kill.load()) return false;
    AccessLocker locker(m_stateLock);
    return !m_killed && generation == m_generation && (reader ? m_readThread : m_writeThread) != nullptr;
}

void IOChannel::KillFromThread(uint64_t generation, uint32_t code, uint32_t detail) {
    IOChannelStatus reason;
    {
        AccessLocker locker(m_stateLock);
        if (generation != m_generation) return;
        reason.code = code;
        reason.detail = detail;
        reason.tryCount = m_tryCount;
        reason.failedBeforeLaunch = false;
    }
    Kill(reason);
}

void IOChannel::ServiceReadLoop(const ThreadHolder& holder) {
    try {
        while (ThreadGoesOn(holder.generation, true)) {
            UIMessage message;
            ReadUIFrame(holder.pipes->ReadFd(), m_channelId, message);
            // A frame that arrives after the channel ended is not its own any more.
            if (!ThreadGoesOn(holder.generation, true)) break;
            m_incoming.WriteMessage(message);
        }
    } catch (const IOChannelError& error) {
        KillFromThread(holder.generation, error.Status().code, error.Status().detail);
    } catch (...) {
        EMsg::DebugMessage("IOChannel reader ended by", CurrentExceptionName().Text());
        KillFromThread(holder.generation, IOChannelStatus::cReaderLoopFailed, 0);
    }
}

void IOChannel::ServiceWriteLoop(const ThreadHolder& holder) {
    // A program that went away must end the channel with EPIPE, not end the
    // agent with SIGPIPE: the signal of a failed write goes to this thread.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    while (ThreadGoesOn(holder.generation, false)) {
        std::deque<UIMessage> batch;
        try {
            m_outgoing.ReadMessages(batch);
        } catch (...) {
            EMsg::DebugMessage("IOChannel writer ended by", CurrentExceptionName().Text());
            KillFromThread(holder.generation, IOChannelStatus::cWriterLoopFailed, 0);
            break;
        }
        bool stop = false;
        for (UIMessage& message : batch) {
            if (message.length == 0) {
                KillFromThread(holder.generation, IOChannelStatus::cEmptyOutgoingMessage, 0);
                stop = true;
                break;
            }
            try {
                WriteUIFrame(holder.pipes->WriteFd(), message);
            } catch (const IOChannelError& error) {
                KillFromThread(holder.generation, error.Status().code, error.Status().detail);
                stop = true;
                break;
            } catch (...) {
                EMsg::DebugMessage("IOChannel send failed", CurrentExceptionName().Text());
                KillFromThread(holder.generation, IOChannelStatus::cSendFailed, 0);
                stop = true;
                break;
            }
        }
        if (stop) break;
        Sleep(cWriterPollMilliseconds);
    }
    // A write that met a closed pipe left its signal pending here; drop it.
    const timespec none{0, 0};
    while (sigtimedwait(&pipeSignal, nullptr, &none) == SIGPIPE) {
    }
}

void IOChannel::ReadThreadEntry(void* record) {
    ThreadHolder* holder = static_cast<ThreadHolder*>(record);
    IOChannel* channel = holder->channel;
    channel->ServiceReadLoop(*holder);
    delete holder;
    channel->m_runningThreads.fetch_sub(1);
    channel->RemoveReference();
}

void IOChannel::WriteThreadEntry(void* record) {
    ThreadHolder* holder = static_cast<ThreadHolder*>(record);
    IOChannel* channel = holder->channel;
    channel->ServiceWriteLoop(*holder);
    delete holder;
    channel->m_runningThreads.fetch_sub(1);
    channel->RemoveReference();
}
