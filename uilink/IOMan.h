// IOMan: the agent's I/O manager, which supervises the notification program
// of each console session from a thread of its own. Every cycle the thread
// keeps one channel per console session running (restarting failed ones on
// a schedule), brings newly ready programs up to date, turns the main
// thread's records into protocol messages, handles what the programs send,
// lets the UDP listener read its socket and answers, in the user's place,
// the requests whose deadline passed while no program could show them. It
// keeps what is shown (requests, offers, progress, the quiet period) so that
// a program started later sees it too.
//
// Between cycles the thread sleeps on its WakeEvent and the listener's
// socket until the next timer (WaitMilliseconds): a record from the main
// thread, a document from a pipe thread, a channel's kill, a datagram and
// RequestStop wake it at once. The process-wide kill flag alone is seen at
// the next timer, at most cChannelCheckSeconds later; TerminateUI wakes the
// thread, so the agent's end never waits for a timer.
//
// Threads: everything runs on the manager's thread except the counters
// (channel pipe threads raise and lower the display counts; any thread reads
// them, always under the lock), SetUseLocale/GetUseLocale (main thread;
// atomic) and the thread's start and stop. The item lists and channels are
// the manager thread's alone. The main thread reaches the manager only
// through the three record queues given at construction (they outlive it).
// The one process-wide manager is held by IOMan::Install (none until the UI
// link starts); the main thread installs and removes it (UIMainInterface.h).
//
// The clock is UIChannelCalls::Now, the same the channels stamp their state
// changes with, so tests move both together. Nothing here throws but
// std::bad_alloc; the thread body catches what its steps throw.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "foundation/containers/NullOr.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/text/AutoUString.h"
#include "foundation/text/TextEncoding.h"
#include "foundation/time/Instant.h"
#include "foundation/time/TimeInterval.h"
#include "foundation/time/TimeObject.h"
#include "runtime/control/ControlCommand.h"
#include "runtime/threads/AccessLock.h"
#include "runtime/threads/WakeEvent.h"
#include "uilink/IOChannelStatus.h"
#include "uilink/UIDataQueue.h"
#include "uilink/UIEnableMode.h"
#include "uilink/UIMessageQueue.h"
#include "uilink/messages/UIDisplayModes.h"

class IOChannel;
class PortableThread;
class SessionInfo;
class UDPCommandListener;
class UIActionData;
class UIOfferData;
class UIActionProgressData;
class UIStartQuietModeData;
class InitializationInfo;
struct UIMessage;
class XMLElement;

// Which UI programs still count when a request asks whether anybody can see
// it: 0 only running ones, 1 also those that failed, 2 every channel.
enum class UIMissingHoldMode : uint32_t {
    None = 0,
    Failed = 1,
    All = 2,
};

// The UI settings the service loop's UI start-up reads (see UIMainInitialize).
struct IOManSettings {
    FileLocation program;
    FileLocation cacheDirectory;
    FileLocation sessionDirectory;
    NullOr<TimeObject> remindTime;
    TimeInterval remindInterval;
    std::string uiArgument;
    bool noServiceContext = false;
    std::string userHistoryMode = "UI";
    std::string techHistoryMode = "All";
    // Days; any value, the conversion to an age is clamped.
    uint64_t userHistoryDays = 30;
    uint64_t techHistoryDays = 30;
    TrayMode trayMode = TrayMode::OffersTray;
    BalloonMode balloonMode = BalloonMode::HalfBalloon;
    bool hasMainDialog = false;
    bool allowSnooze = true;
    bool alwaysTopmost = false;
    bool displaySingleActionSummary = true;
    bool useLocale = false;
    std::string uiEnableMode = "all";
    std::string uiMissingHoldMode = "failed";
};

// What the wait between two cycles depends on: the clock, the times the
// scheduled steps last ran, the earliest deadline the manager enforces
// (Instant::Latest(): none) and the listener's own step (its
// StepDueMilliseconds).
struct IOManSchedule {
    Instant now;
    Instant lastChannelCheck;
    Instant lastPurge;
    Instant earliestDeadline = Instant::Latest();
    uint32_t listenerMilliseconds = UINT32_MAX;
};

class IOMan {
public:
    static constexpr uint32_t cIOChannelTerminateWaitMsec = 4000;
    static constexpr uint32_t cUITerminateWaitMsec = 6000;
    static constexpr uint32_t cUITerminateSleepMsec = 100;
    // The pause of the shutdown's wait for the pipe threads, and the most a
    // cycle waits when there is no WakeEvent or the listener's step is on a
    // fixed pace.
    static constexpr uint32_t cCycleSleepMsec = 100;
    // The supervision schedule, in seconds.
    static constexpr int64_t cPurgeIntervalSeconds = 600;
    static constexpr int64_t cChannelCheckSeconds = 3;
    static constexpr int64_t cSessionRefreshSeconds = 30;
    static constexpr int64_t cRecentKillSeconds = 120;
    static constexpr int64_t cRetryBeforeLaunchSeconds = 30;
    static constexpr int64_t cRetryAfterLaunchSeconds = 300;
    static constexpr int64_t cTryCountResetSeconds = 3600;
    static constexpr int64_t cKilledChannelLifeSeconds = 86400;

    // toMain: where the answers and session events go; the other two queues
    // are the process-wide ones, the settings the defaults. The manager of
    // the channel tests; its thread is never started.
    explicit IOMan(UIDataQueue& toMain);
    // The queues (they must outlive the manager) and the UI settings. The
    // thread does not run until StartThread.
    IOMan(UIDataQueue& fromMain, UIDataQueue& toMain, UIDataQueue& commands, const IOManSettings& settings);
    // Releases the manager's channel references. Only after the thread
    // finished (or never started).
    ~IOMan();
    IOMan(const IOMan&) = delete;
    IOMan& operator=(const IOMan&) = delete;

    // The process-wide I/O manager, null when there is none.
    static IOMan* The();
    // Makes manager the process-wide one and returns the one before.
    static std::unique_ptr<IOMan> Install(std::unique_ptr<IOMan> manager);

    // Starts the thread once; false when it cannot start (then Finished()).
    bool StartThread();
    // The thread has ended (or could not start). Any thread.
    bool Finished() const { return m_finished.load(); }
    // Ends the loop at its next check, as the process-wide kill flag does,
    // and wakes the thread for it. Any thread.
    void RequestStop() {
        m_stop.store(true);
        m_wake.Signal();
    }
    // Has the thread run a cycle now (a channel changed). Any thread.
    void Wake() const { m_wake.Signal(); }
    // The milliseconds the thread waits after a cycle when nothing wakes
    // it: until the first of the channel check (every cChannelCheckSeconds,
    // which also bounds every wait), the purge, the earliest enforced
    // deadline and the listener's step; 0 when one is due already or the
    // clock went back past a step's last run. Rounded up, so that the
    // cycle after the wait finds the step due.
    static uint32_t WaitMilliseconds(const IOManSchedule& schedule);
    // Cycles the loop has completed; any thread.
    uint64_t Cycles() const { return m_cycles.load(); }
    // No pipe thread holds a channel of this manager any more, also of one
    // it removed. The manager's thread, or any thread once it finished.
    bool ChannelThreadsEnded() const;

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

    // Whether programs follow the user's locale; setting it also has failed
    // programs removed and started afresh at the next session refresh.
    void SetUseLocale(bool useLocale);
    bool GetUseLocale() const { return m_useLocale.load(); }

    // What the UDP listener calls on this manager's thread: a received
    // command goes to the command queue as a UICommandData, a log line as a
    // UILogData (a null text as the empty one).
    // A command equal to one still queued (same command and arguments)
    // takes its place; past cMaxQueuedCommands queued commands a new one is
    // dropped and counted, and the count is logged once at the end of the
    // listener's step. So a sender cannot fill the queue faster than the
    // service loop takes one command a cycle.
    void ITListenerCommand(const ControlCommand& command);
    void ITListenerLog(const char* text, bool debug);
    static constexpr size_t cMaxQueuedCommands = 100;
    // After the listener's step: logs the commands dropped during it, if any.
    void ReportDroppedCommands();

    // ---- the manager thread's steps (public for the tests and the fuzz
    // target, which drive them without the thread) ----

    // Channel supervision on the schedule above.
    void RefreshIOChannels();
    // Initialises every channel whose program is ready, or that is killed or
    // disabled and not yet initialised; returns the waiting requests an
    // initialised running channel can show.
    void InitializeNewIOChannels();
    // One pass over the main thread's records.
    void Process_UIMain_To_IOMan(UDPCommandListener* listener);
    // Every document the programs sent, in arrival order.
    void Process_IThread_To_IOMan();
    // One document: every message element of its root, in order. Drops the
    // document at the first failure (empty, not XML, a bad field).
    void Process_Input_Message(UIMessage& message);
    // Returns the requests whose deadline passed while none of their
    // programs can show them.
    void EnforceDeadlines();

    // The queue the channels' readers fill.
    UIMessageQueue& IncomingQueue() { return m_incoming; }
    // The channels (manager thread only).
    const std::list<IOChannel*>& Channels() const { return m_channels; }
    IOChannel* FindIOChannel(uint32_t id) const;
    UIActionData* FindAction(uint64_t id) const;
    UIOfferData* FindOffer(uint64_t id) const;
    UIActionProgressData* FindProgress(uint64_t id) const;
    Instant EarliestDeadline() const { return m_earliestDeadline; }
    // The file an offer's page is kept in: "<id>_offer.html" in the cache.
    FileLocation OfferFile(uint64_t id) const;

    // The group test of a channel's user against a group list: entries
    // "l:<group>" (local group), "d:" (the next entry names a domain group),
    // "s:<id>" (the user's own identifier, empty here); an empty list is
    // everybody.
    bool IsGroupMember(const IOChannel& channel, const std::string& groups) const;
    bool IsApplicableChannel(const IOChannel& channel, bool includeRemote, const std::string* groups) const;

    // The settings' texts as numbers: "None" 0, "UI" 1, "NonTrivial" 2,
    // "All" 3 (ASCII case ignored), anything else 1.
    static HistoryMode ParseHistoryMode(const std::string& text);
    static UIEnableMode ParseUIEnableMode(const std::string& text);
    static UIMissingHoldMode ParseUIMissingHoldMode(const std::string& text);
    // days x 86400 s, clamped to the largest whole number of seconds.
    static TimeInterval HistoryAge(uint64_t days);

private:
    static void ThreadEntry(void* manager);
    void Run();
    // Sleeps between two cycles (see WaitMilliseconds).
    void WaitForWork(const UDPCommandListener* listener);
    bool StopRequested() const;
    Instant Now() const;
    void Post(std::unique_ptr<UIData> record);
    void PostLogout();

    // Supervision.
    void TryToStartChannel(IOChannel& channel, const SessionInfo& session);
    void LogKillEvent(IOChannel& channel);
    void LogSessionRemoval(IOChannel& channel);
    void RemoveChannel(std::list<IOChannel*>::iterator where);
    // Lets go of the removed channels no pipe thread holds any more.
    void ReleaseRemovedChannels();
    void ReturnRequestsWithoutUsers();
    uint32_t GetLoginCountOfInterest(bool remote) const;
    uint32_t GetKilledOrDisabledChannelCount(bool remote) const;
    bool NobodyOfInterest(const UIActionData& action) const;
    void EndChannels();

    // Agent-to-UI dispatch.
    void HandleRecord(std::unique_ptr<UIData>& record, UDPCommandListener* listener);
    void HandleOffer(std::unique_ptr<UIData>& record);
    void HandleAction(std::unique_ptr<UIData>& record);
    void HandleProgress(std::unique_ptr<UIData>& record);
    void HandlePage(const UIData& record);
    void InitializeIOChannel(IOChannel& channel);
    // The "InitializationInfo" document of a channel, within the frame limit.
    AutoUString<UTF8> InitializationDocument(const IOChannel& channel) const;
    // A request's deadline: its own, or now plus its delay (stored in the
    // record and told to the main thread when store is set).
    TimeObject FixDeadline(UIActionData& action, bool store);
    void LowerEarliestDeadline(const TimeObject& deadline);
    void FindEarliestDeadline();
    // Whether the deadline of the request is ours to enforce: enforced,
    // somebody of interest logged in, and every applicable initialised
    // channel has failed or is disabled (and there is one).
    bool DeadlineIsOurs(const UIActionData& action) const;
    // Marks a request without an answer: unattended, or taken for a restart
    // or shutdown.
    static void MarkUnanswered(UIActionData& action);

    bool SendToIOChannels(const AutoUString<UTF8>& text, const std::string* groups, bool includeRemote,
                          bool& sawFailedUI);
    bool SendToIOChannel(uint32_t key, const AutoUString<UTF8>& text);

    void RemoveOffer(uint64_t id, bool destroy);
    void RemoveAction(uint64_t id, bool destroy);
    void RemoveProgress(uint64_t id, bool destroy);

    // UI-to-agent dispatch: one message element.
    void HandleInputElement(const XMLElement& element, IOChannel* channel);

    mutable AccessLock m_lock;
    // Before the queues that signal it.
    WakeEvent m_wake;
    std::atomic<bool> m_useLocale{false};
    std::atomic<bool> m_restartFailedUIs{false};
    UIMessageQueue m_incoming;
    UIDataQueue& m_fromMain;
    UIDataQueue& m_toMain;
    UIDataQueue& m_commands;
    // Commands dropped during the listener's current step (its thread only).
    uint32_t m_droppedCommands = 0;
    std::list<IOChannel*> m_channels;
    // Channels taken off the list whose pipe threads may still call the
    // manager: one reference each, held until those threads let go.
    std::list<IOChannel*> m_removedChannels;
    std::list<std::unique_ptr<UIActionData>> m_actions;
    std::list<std::unique_ptr<UIOfferData>> m_offers;
    std::list<std::unique_ptr<UIActionProgressData>> m_progress;
    std::unique_ptr<UIStartQuietModeData> m_quietPeriod;
    IOManSettings m_settings;
    HistoryMode m_userHistoryMode;
    HistoryMode m_techHistoryMode;
    UIEnableMode m_enableMode;
    UIMissingHoldMode m_holdMode;
    Instant m_earliestDeadline = Instant::Latest();
    uint32_t m_localDisplayCount = 0;
    uint32_t m_remoteDisplayCount = 0;
    uint32_t m_localLoginCount = 0;
    uint32_t m_remoteLoginCount = 0;
    Instant m_lastPurge;
    Instant m_lastChannelCheck;
    Instant m_lastSessionRefresh;
    PortableThread* m_thread = nullptr;
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_cycles{0};
};

// Whether the I/O manager counts at least one local (remote) login or
// display; false while there is no I/O manager. Any thread.
bool ExistsUILocalLogin();
bool ExistsUIRemoteLogin();
bool ExistsUILocalDisplay();
bool ExistsUIRemoteDisplay();
