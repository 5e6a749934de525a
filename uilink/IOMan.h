// IOMan: the agent's I/O manager, which supervises the notification program
// of each console session. So far it holds what the rest of the agent reads
// of it: its lock and the four counters of local and remote user displays
// (started programs that have been initialised) and logins. The counters are
// written on the I/O manager's thread (its channels, its session refresh) and
// read from any thread, always under the lock; a logout record it posts goes
// to the main thread through the queue given at construction, after the lock
// is released. The one process-wide I/O manager is held by IOMan::Install
// (none until the UI link starts); the main thread installs and removes it.
// Nothing here throws but std::bad_alloc.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/control/ControlCommand.h"
#include "runtime/threads/AccessLock.h"
#include "uilink/UIDataQueue.h"

class IOMan {
public:
    // toMain: where the answers and session events for the main thread go.
    explicit IOMan(UIDataQueue& toMain);
    IOMan(const IOMan&) = delete;
    IOMan& operator=(const IOMan&) = delete;

    // The process-wide I/O manager, null when there is none.
    static IOMan* The();
    // Makes manager the process-wide one and returns the one before.
    static std::unique_ptr<IOMan> Install(std::unique_ptr<IOMan> manager);

    // A started program became initialised (its channel counts as a display
    // now): one more, unless the counter is at its largest value.
    void IncrementDisplayCount(bool remote);
    // A counted display ended: one less, unless it is 0; when it reaches 0,
    // a UIUserLogoutData goes to the main thread.
    void DecrementDisplayCount(bool remote);
    // The session refresh's counts; when either falls to 0 from another
    // value, a UIUserLogoutData goes to the main thread.
    void SetLoginCounts(uint32_t local, uint32_t remote);

    uint32_t GetLocalDisplayCount() const;
    uint32_t GetRemoteDisplayCount() const;
    uint32_t GetLocalLoginCount() const;
    uint32_t GetRemoteLoginCount() const;

    // SKELETON (the I/O manager thread work completes these): what the UDP
    // listener calls on this manager's thread. A received command goes to
    // the main thread as a UICommandData, a log line as a UILogData.
    void ITListenerCommand(const ControlCommand& command);
    void ITListenerLog(const char* text, bool debug);

private:
    void PostLogout();

    mutable AccessLock m_lock;
    UIDataQueue& m_toMain;
    uint32_t m_localDisplayCount = 0;
    uint32_t m_remoteDisplayCount = 0;
    uint32_t m_localLoginCount = 0;
    uint32_t m_remoteLoginCount = 0;
};

// Whether the I/O manager counts at least one local (remote) login or
// display; false while there is no I/O manager. Any thread.
bool ExistsUILocalLogin();
bool ExistsUIRemoteLogin();
bool ExistsUILocalDisplay();
bool ExistsUIRemoteDisplay();
