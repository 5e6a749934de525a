// IOChannel: the agent's side of one running notification program (one per
// console session). Start forks and executes the program as the session's
// user with two pipes on its standard input and output; a writer thread
// sends the documents queued in the channel's outgoing queue and a reader
// thread puts every document it reads into the I/O manager's incoming queue,
// each as a pipe frame (UIFrame.h). Every way a start or a running channel
// fails is an IOChannelStatus: Start returns it, and a pipe thread that
// fails kills the channel with it.
//
// Threads: the I/O manager's thread constructs, starts, kills, unkills and
// initialises the channel and posts to its outgoing queue; the two pipe
// threads are the channel's own. The state lock guards the kill state and
// the pipe and thread handles, and a thread record's Start and Abandon (a
// failing pipe thread's kill abandons them): it is never held across a
// blocking call; the display-count call to the I/O manager is made after it
// is released.
// Reference counted: the I/O manager's list and each running pipe thread
// hold one reference; whoever brings the count to 0 deletes the channel, so
// a channel is always made with new. Nothing throws except the frame
// operations (IOChannelError) and std::bad_alloc.
//
// Killing never closes a descriptor a pipe thread may still block on: the
// numbers stay taken (by "/dev/null") until both threads let go, so a late
// frame can never land in a socket or file that reused the number, and the
// program sees end of file on its input. A channel started again gets new
// pipes and threads; the old threads end without touching it.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/strings/FileLocation.h"
#include "foundation/time/Instant.h"
#include "runtime/threads/AccessLock.h"
#include "uilink/IOChannelStatus.h"
#include "uilink/SessionInfo.h"
#include "uilink/UIEnableMode.h"
#include "uilink/UIMessageQueue.h"

class IOMan;
class PortableThread;

// A program that cannot even be launched for a user is reported at most
// once per this many seconds.
inline constexpr int64_t cLogFailedBeforeUILaunchIntervalSeconds = 3600;

class IOChannel {
public:
    // The channel's states.
    static constexpr uint32_t cNotReady = 0;
    static constexpr uint32_t cReady = 1;
    static constexpr uint32_t cInitialized = 2;
    // The program's name as its argument zero.
    static constexpr char cProgramName[] = "XZIVClientUI";

    IOChannel(uint32_t channelId, UIMessageQueue& incoming, IOMan& manager, const std::string& userName);
    IOChannel(const IOChannel&) = delete;
    IOChannel& operator=(const IOChannel&) = delete;

    // Starts the program (argument zero "XZIVClientUI", then uiArgument when
    // it is not empty) as the session's user, with only the agent's LANG*
    // and LC_* variables, DISPLAY=:0.0 and the user's XAUTHORITY in its
    // environment. The user's session folder (sessionDirectory/<channel id>)
    // is removed, never through a symbolic link, and made again for the user
    // alone (mode 0700). Returns the outcome (codes in IOChannelStatus);
    // never throws. UIEnableMode::None returns 21 and touches nothing. A
    // failed start leaves what it had set up until the caller kills the
    // channel.
    IOChannelStatus Start(const SessionInfo& session, const FileLocation& program,
                          const FileLocation& sessionDirectory, const std::string& uiArgument, UIEnableMode mode);
    // Ends the channel with reason; only the first kill after a start counts.
    void Kill(const IOChannelStatus& reason);
    // Clears the killed flag before the channel is started again.
    void Unkill();

    bool Killed() const;
    IOChannelStatus GetKillReason() const;
    bool GetKillEventLogged() const;
    void SetKillEventLogged();
    Instant GetStateChangeTime() const;
    // State 2; a started program counts as a display of the I/O manager.
    void SetInitialized();
    uint32_t GetState() const;
    void SetState(uint32_t state);
    // Whether the I/O manager reports this start attempt: always, except for
    // a killed channel that failed before launch, which is reported once and
    // then again only after cLogFailedBeforeUILaunchIntervalSeconds (or when
    // the clock went back).
    bool ShouldLogUIUserLogin();

    uint32_t AddReference();
    // Never below 0; deletes the channel when the count reaches 0.
    uint32_t RemoveReference();
    uint32_t GetRefCount() const;
    // Whether a pipe thread of any start may still call the I/O manager:
    // false once each has left its loop (it may still be letting go of its
    // reference). Any thread.
    bool PipeThreadsRunning() const { return m_runningThreads.load() != 0; }

    // Nothing on this platform: the program ends when its pipes close.
    void TerminateUIProcess() {}
    void Sleep(uint32_t milliseconds);

    // The frame writer and reader on the current pipes (IOChannelError).
    void WriteMessageToPipe(UIMessage& message);
    void ReadMessageFromPipe(UIMessage& message);

    uint32_t ChannelId() const { return m_channelId; }
    uint32_t ChannelKey() const { return m_channelKey; }
    const std::string& UserName() const { return m_userName; }
    int UserHandle() const { return m_userHandle; }
    // Under the state lock: a failing pipe thread reads it for its kill reason.
    uint32_t GetTryCount() const;
    void SetTryCount(uint32_t count);
    bool FailedBeforeLaunch() const;
    bool ProcessStarted() const;
    bool RemoteDisplay() const { return m_remoteDisplay; }
    bool Disabled() const { return m_disabled; }
    void SetDisabled(bool disabled) { m_disabled = disabled; }
    UIMessageQueue& OutgoingQueue() { return m_outgoing; }

private:
    class Pipes;
    struct ThreadHolder;

    ~IOChannel();

    static void ReadThreadEntry(void* holder);
    static void WriteThreadEntry(void* holder);
    void ServiceReadLoop(const ThreadHolder& holder);
    void ServiceWriteLoop(const ThreadHolder& holder);
    // Whether the thread of that start (reader or writer) is to go on.
    bool ThreadGoesOn(uint64_t generation, bool reader) const;
    // Kills the channel for a thread of that start, unless the channel was
    // started again since.
    void KillFromThread(uint64_t generation, uint32_t code, uint32_t detail);
    // Creates and starts one pipe thread; false when it cannot run.
    bool StartThread(bool reader);
    IOChannelStatus Failure(uint32_t code, bool beforeLaunch) const;

    mutable AccessLock m_stateLock;
    uint32_t m_state = cNotReady;
    bool m_killed = false;
    bool m_disabled = false;
    bool m_remoteDisplay = false;
    bool m_processStarted = false;
    bool m_killEventLogged = false;
    bool m_failedBeforeLaunch = false;
    uint32_t m_channelId;
    uint32_t m_channelKey = 0;
    uint32_t m_tryCount = 0;
    Instant m_stateChangeTime;
    bool m_launchFailureLogged = false;
    Instant m_lastLaunchFailureLog;
    int m_userHandle = 0;
    PortableThread* m_writeThread = nullptr;
    PortableThread* m_readThread = nullptr;
    std::shared_ptr<Pipes> m_pipes;
    // Counts the starts that set up pipes and the kills; each pipe thread
    // knows the value of its start and ends when it changed.
    uint64_t m_generation = 0;
    UIMessageQueue& m_incoming;
    UIMessageQueue m_outgoing;
    IOMan& m_manager;
    std::string m_userName;
    IOChannelStatus m_killReason;
    mutable AccessLock m_refLock;
    uint32_t m_refCount = 0;
    // Pipe threads started and not yet out of their loops.
    std::atomic<uint32_t> m_runningThreads{0};
};
