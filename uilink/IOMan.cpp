// IOMan's construction, counters, thread and channel supervision. The
// dispatch in both directions is in IOManToUI.cpp and IOManFromUI.cpp.
#include "uilink/IOMan.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "foundation/bytes/Overflow.h"
#include "foundation/lifetime/ProcessWide.h"
#include "runtime/control/ControlManager.h"
#include "runtime/control/ThreadKiller.h"
#include "runtime/threads/MilliSecondSleep.h"
#include "runtime/threads/PortableThread.h"
#include "uilink/IOChannel.h"
#include "uilink/SessionGroupHooks.h"
#include "uilink/SessionInfo.h"
#include "uilink/CommandListenerHooks.h"
#include "uilink/UDPCommandListener.h"
#include "uilink/UIActionData.h"
#include "uilink/UIActionProgressData.h"
#include "uilink/UIChannelCalls.h"
#include "uilink/UICommandData.h"
#include "uilink/UIConnect.h"
#include "uilink/UILogData.h"
#include "uilink/UIOfferData.h"
#include "uilink/UISessionErrorData.h"
#include "uilink/UIStartQuietModeData.h"
#include "uilink/UIUserLoginData.h"
#include "uilink/UIUserLogoutData.h"
#include "foundation/errors/CaughtException.h"
#include "runtime/logs/EMsg.h"

namespace {

std::unique_ptr<IOMan>& Holder() {
    static ProcessWide<std::unique_ptr<IOMan>> holder;
    return *holder;
}

bool EqualsIgnoreCase(const std::string& text, const char* word) { return CompareIgnoreCase(text.c_str(), word) == 0; }

}  // namespace

IOMan::IOMan(UIDataQueue& toMain) : IOMan(MainToIOManagerQueue(), toMain, CommandQueue(), IOManSettings{}) {}

IOMan::IOMan(UIDataQueue& fromMain, UIDataQueue& toMain, UIDataQueue& commands, const IOManSettings& settings)
    : m_useLocale(settings.useLocale),
      m_fromMain(fromMain),
      m_toMain(toMain),
      m_commands(commands),
      m_settings(settings),
      m_userHistoryMode(ParseHistoryMode(settings.userHistoryMode)),
      m_techHistoryMode(ParseHistoryMode(settings.techHistoryMode)),
      m_enableMode(ParseUIEnableMode(settings.uiEnableMode)),
      m_holdMode(ParseUIMissingHoldMode(settings.uiMissingHoldMode)) {
    m_incoming.SetWakeEvent(&m_wake);
}

IOMan::~IOMan() {
    if (m_thread) m_thread->Abandon();
    // The main thread's queue outlives the manager.
    if (m_fromMain.GetWakeEvent() == &m_wake) m_fromMain.SetWakeEvent(nullptr);
    // A channel whose pipe threads still hold it lives on until they let go.
    for (IOChannel* channel : m_channels) channel->RemoveReference();
    for (IOChannel* channel : m_removedChannels) channel->RemoveReference();
}

// Installed at run time, not process-wide: Install puts the manager in at
// the UI's start and takes it out at its end (null outside); only the slot
// holding it is ProcessWide.
IOMan* IOMan::The() { return Holder().get(); }

std::unique_ptr<IOMan> IOMan::Install(std::unique_ptr<IOMan> manager) {
    return std::exchange(Holder(), std::move(manager));
}

HistoryMode IOMan::ParseHistoryMode(const std::string& text) {
    if (EqualsIgnoreCase(text, "None")) return HistoryMode::None;
    if (EqualsIgnoreCase(text, "NonTrivial")) return HistoryMode::NonTrivial;
    if (EqualsIgnoreCase(text, "All")) return HistoryMode::All;
    return HistoryMode::UI;
}

UIEnableMode IOMan::ParseUIEnableMode(const std::string& text) {
    if (EqualsIgnoreCase(text, "local")) return UIEnableMode::Local;
    if (EqualsIgnoreCase(text, "none")) return UIEnableMode::None;
    return UIEnableMode::All;
}

UIMissingHoldMode IOMan::ParseUIMissingHoldMode(const std::string& text) {
    if (EqualsIgnoreCase(text, "all")) return UIMissingHoldMode::All;
    if (EqualsIgnoreCase(text, "none")) return UIMissingHoldMode::None;
    return UIMissingHoldMode::Failed;
}

TimeInterval IOMan::HistoryAge(uint64_t days) {
    constexpr int64_t cMaxSeconds = std::numeric_limits<int64_t>::max() / TimeInterval::cMicrosecondsPerSecond;
    constexpr uint64_t cSecondsPerDay = 86400;
    if (!CanMultiply<uint64_t>(days, cSecondsPerDay) || days * cSecondsPerDay > uint64_t{cMaxSeconds}) {
        return TimeInterval::Seconds(cMaxSeconds);
    }
    return TimeInterval::Seconds(static_cast<int64_t>(days * cSecondsPerDay));
}

// ---- counters ---------------------------------------------------------------

void IOMan::IncrementDisplayCount(bool remote) {
    AccessLocker locker(m_lock);
    uint32_t& count = remote ? m_remoteDisplayCount : m_localDisplayCount;
    if (count != std::numeric_limits<uint32_t>::max()) ++count;
}

void IOMan::DecrementDisplayCount(bool remote) {
    bool loggedOut = false;
    {
        AccessLocker locker(m_lock);
        uint32_t& count = remote ? m_remoteDisplayCount : m_localDisplayCount;
        if (count > 0) {
            --count;
            loggedOut = count == 0;
        }
    }
    if (loggedOut) PostLogout();
}

void IOMan::SetLoginCounts(uint32_t local, uint32_t remote) {
    bool loggedOut = false;
    {
        AccessLocker locker(m_lock);
        loggedOut = (local == 0 && m_localLoginCount != 0) || (remote == 0 && m_remoteLoginCount != 0);
        m_localLoginCount = local;
        m_remoteLoginCount = remote;
    }
    if (loggedOut) PostLogout();
}

uint32_t IOMan::GetLocalDisplayCount() const {
    AccessLocker locker(m_lock);
    return m_localDisplayCount;
}

uint32_t IOMan::GetRemoteDisplayCount() const {
    AccessLocker locker(m_lock);
    return m_remoteDisplayCount;
}

uint32_t IOMan::GetLocalLoginCount() const {
    AccessLocker locker(m_lock);
    return m_localLoginCount;
}

uint32_t IOMan::GetRemoteLoginCount() const {
    AccessLocker locker(m_lock);
    return m_remoteLoginCount;
}

void IOMan::SetUseLocale(bool useLocale) {
    m_useLocale.store(useLocale);
    m_restartFailedUIs.store(true);
}

void IOMan::ITListenerCommand(const ControlCommand& command) {
    const auto same = [&command](const UIData& queued) {
        if (queued.Type() != UIDataType::Command) return false;
        const ControlCommand& other = static_cast<const UICommandData&>(queued).command;
        return other.command == command.command && other.argument1 == command.argument1 &&
               other.argument2 == command.argument2;
    };
    if (m_commands.WriteOrReplace(std::make_unique<UICommandData>(command), same, cMaxQueuedCommands) ==
        UIDataQueue::Written::Full)
        ++m_droppedCommands;
    // A main thread asleep in run control looks at the command now.
    ControlManager::The().Wake();
}

void IOMan::ReportDroppedCommands() {
    if (m_droppedCommands == 0) return;
    const std::string line = "ListenerState: command queue full, " + std::to_string(m_droppedCommands) +
                             " command(s) dropped";
    m_droppedCommands = 0;
    ITListenerLog(line.c_str(), false);
}

void IOMan::ITListenerLog(const char* text, bool debug) {
    m_commands.WriteMessage(std::make_unique<UILogData>(text ? text : "", debug));
}

void IOMan::Post(std::unique_ptr<UIData> record) { m_toMain.WriteMessage(std::move(record)); }

void IOMan::PostLogout() { Post(std::make_unique<UIUserLogoutData>()); }

Instant IOMan::Now() const { return Instant::Now(); }

// ---- the thread ---------------------------------------------------------------

bool IOMan::StartThread() {
    if (m_thread) return true;
    m_fromMain.SetWakeEvent(&m_wake);
    m_thread = PortableThread::CreatePortableThread(&IOMan::ThreadEntry, this);
    if (!m_thread) m_finished.store(true);
    return m_thread != nullptr;
}

void IOMan::ThreadEntry(void* manager) {
    IOMan& self = *static_cast<IOMan*>(manager);
    try {
        self.Run();
    } catch (...) {
        // The loop's steps catch their own failures; whatever still escapes
        // ends the thread, which the main thread sees as finished, and the
        // event messages name it.
        EMsg::DebugMessage("IOMan thread ended by", CurrentExceptionName().Text());
    }
    self.m_finished.store(true);
}

bool IOMan::StopRequested() const { return m_stop.load() || ThreadKiller::m_kill.load(); }

void IOMan::Run() {
    std::unique_ptr<UDPCommandListener> listener = CommandListenerHooks::The().MakeCommandListener(*this);
    while (!StopRequested()) {
        RefreshIOChannels();
        InitializeNewIOChannels();
        if (StopRequested()) break;
        Process_UIMain_To_IOMan(listener.get());
        if (StopRequested()) break;
        Process_IThread_To_IOMan();
        if (StopRequested()) break;
        if (listener) {
            listener->GetPendingMessage();
            ReportDroppedCommands();
        }
        if (StopRequested()) break;
        EnforceDeadlines();
        m_cycles.fetch_add(1);
        WaitForWork(listener.get());
    }
    EndChannels();
    listener.reset();
}

static_assert(UDPCommandListener::cNoStepDue == UINT32_MAX, "IOManSchedule's default is the listener's none");

uint32_t IOMan::WaitMilliseconds(const IOManSchedule& schedule) {
    const Instant now = schedule.now;
    // What is left of a period since the step's last run; nothing when the
    // clock went back past that run (the step then counts as due).
    const auto left = [now](Instant last, int64_t seconds) {
        if (last > now) return TimeInterval();
        return std::max(TimeInterval(), TimeInterval::Seconds(seconds) - (now - last));
    };
    TimeInterval wait = std::min(left(schedule.lastChannelCheck, cChannelCheckSeconds),
                                 left(schedule.lastPurge, cPurgeIntervalSeconds));
    if (schedule.earliestDeadline <= now) {
        wait = TimeInterval();
    } else if (schedule.earliestDeadline - now < wait) {
        wait = schedule.earliestDeadline - now;
    }
    const int64_t milliseconds =
        (wait.Microseconds() + TimeInterval::cMicrosecondsPerMillisecond - 1) / TimeInterval::cMicrosecondsPerMillisecond;
    return std::min(static_cast<uint32_t>(milliseconds), schedule.listenerMilliseconds);
}

void IOMan::WaitForWork(const UDPCommandListener* listener) {
    IOManSchedule schedule;
    schedule.now = Now();
    schedule.lastChannelCheck = m_lastChannelCheck;
    schedule.lastPurge = m_lastPurge;
    schedule.earliestDeadline = m_earliestDeadline;
    if (listener) schedule.listenerMilliseconds = listener->StepDueMilliseconds();
    uint32_t wait = WaitMilliseconds(schedule);
    // Without the event nothing wakes the thread: the former fixed cycle.
    if (!m_wake.Valid()) wait = std::min(wait, cCycleSleepMsec);
    const int socket = listener ? listener->WaitDescriptor() : -1;
    if (m_wake.Wait({socket}, static_cast<int>(wait)) == WakeEvent::Result::Failed) {
        MilliSecondSleep(std::min(wait, cCycleSleepMsec));
    }
}

void IOMan::EndChannels() {
    // A removed channel's threads may not have read its stop message yet.
    for (const std::list<IOChannel*>* list : {&m_channels, &m_removedChannels}) {
        for (IOChannel* channel : *list) {
            IOChannelStatus reason;
            reason.tryCount = channel->GetTryCount();
            reason.failedBeforeLaunch = channel->FailedBeforeLaunch();
            channel->Kill(reason);
        }
    }
    const auto threadsGone = [this] { return ChannelThreadsEnded(); };
    for (uint32_t wait = 0; wait < cIOChannelTerminateWaitMsec / cCycleSleepMsec && !threadsGone(); ++wait) {
        MilliSecondSleep(cCycleSleepMsec);
    }
    for (IOChannel* channel : m_channels) {
        if (channel->GetRefCount() > 1) channel->TerminateUIProcess();
    }
}

// ---- supervision ----------------------------------------------------------------

void IOMan::RefreshIOChannels() {
    ReleaseRemovedChannels();
    Instant now = Now();
    const auto olderThan = [&now](Instant moment, int64_t seconds) {
        // A moment after now (the clock went back) counts as old enough.
        return moment > now || now - moment > TimeInterval::Seconds(seconds);
    };
    if (now < m_lastPurge || now - m_lastPurge >= TimeInterval::Seconds(cPurgeIntervalSeconds)) {
        m_lastPurge = now;
        PurgeOldDomainGroupCacheEntries(now - TimeInterval::Seconds(3600), now);
    }
    if (now >= m_lastChannelCheck && now - m_lastChannelCheck < TimeInterval::Seconds(cChannelCheckSeconds)) return;
    m_lastChannelCheck = now;

    const bool restartFailed = m_restartFailedUIs.load();
    bool refreshDue = false;
    for (IOChannel* channel : m_channels) {
        if (!channel->Killed()) continue;
        LogKillEvent(*channel);
        if (restartFailed) refreshDue = true;
        const Instant changed = channel->GetStateChangeTime();
        if (!channel->FailedBeforeLaunch() &&
            (changed > now || now - changed < TimeInterval::Seconds(cRecentKillSeconds))) {
            refreshDue = true;
        }
    }
    if (!refreshDue && now >= m_lastSessionRefresh &&
        now - m_lastSessionRefresh < TimeInterval::Seconds(cSessionRefreshSeconds)) {
        return;
    }

    m_lastSessionRefresh = now;
    SessionInfo::RefreshList();
    uint32_t local = 0;
    uint32_t remote = 0;
    SessionInfo::GetLoginCounts(local, remote);
    SetLoginCounts(local, remote);
    const std::list<SessionInfo>& sessions = SessionInfo::GetList();
    const auto findSession = [&sessions](uint32_t id) -> const SessionInfo* {
        for (const SessionInfo& session : sessions) {
            if (session.id == id) return &session;
        }
        return nullptr;
    };

    bool changed = false;
    for (auto where = m_channels.begin(); where != m_channels.end();) {
        IOChannel& channel = **where;
        const SessionInfo* session = findSession(channel.ChannelId());
        const Instant stateChange = channel.GetStateChangeTime();
        bool remove = false;
        if (!session || session->userName != channel.UserName()) {
            // The session is gone, or another user has the console: an empty
            // message stops the writer, and a new channel starts below for
            // whoever is there now.
            UIMessage stop;
            stop.channelId = channel.ChannelId();
            channel.OutgoingQueue().WriteMessage(stop);
            remove = true;
        } else if (channel.Killed()) {
            remove = restartFailed || olderThan(stateChange, cKilledChannelLifeSeconds);
        } else if (channel.GetTryCount() > 0 && olderThan(stateChange, cTryCountResetSeconds)) {
            channel.SetTryCount(0);
        }
        if (remove) {
            RemoveChannel(where++);
            changed = true;
        } else {
            ++where;
        }
    }
    m_restartFailedUIs.store(false);

    for (const SessionInfo& session : sessions) {
        IOChannel* channel = FindIOChannel(session.id);
        if (!channel) {
            channel = new IOChannel(session.id, m_incoming, *this, session.userName);
            channel->AddReference();
            m_channels.push_back(channel);
            TryToStartChannel(*channel, session);
            changed = true;
        } else if (channel->Killed() && channel->FailedBeforeLaunch()) {
            if (olderThan(channel->GetStateChangeTime(), cRetryBeforeLaunchSeconds)) {
                channel->Unkill();
                TryToStartChannel(*channel, session);
                changed = true;
            }
        } else if (channel->Killed() && channel->GetTryCount() < cMaxIOChannelRetryCount) {
            if (olderThan(channel->GetStateChangeTime(), cRetryAfterLaunchSeconds)) {
                channel->SetTryCount(channel->GetTryCount() + 1);
                channel->Unkill();
                TryToStartChannel(*channel, session);
                changed = true;
            }
        }
    }

    if (changed) {
        ReturnRequestsWithoutUsers();
        FindEarliestDeadline();
    }
    m_lastSessionRefresh = Now();
}

void IOMan::RemoveChannel(std::list<IOChannel*>::iterator where) {
    IOChannel* channel = *where;
    PurgeDomainGroupCacheEntries(channel->UserHandle(), channel->ChannelId());
    LogSessionRemoval(*channel);
    m_channels.erase(where);
    // Its pipe threads still report to this manager (its kill, the frames
    // they read): the reference is kept until they let go.
    m_removedChannels.push_back(channel);
}

void IOMan::ReleaseRemovedChannels() {
    for (auto where = m_removedChannels.begin(); where != m_removedChannels.end();) {
        if ((*where)->PipeThreadsRunning()) {
            ++where;
            continue;
        }
        (*where)->RemoveReference();
        where = m_removedChannels.erase(where);
    }
}

bool IOMan::ChannelThreadsEnded() const {
    for (const std::list<IOChannel*>* list : {&m_channels, &m_removedChannels}) {
        for (const IOChannel* channel : *list) {
            if (channel->PipeThreadsRunning()) return false;
        }
    }
    return true;
}

void IOMan::TryToStartChannel(IOChannel& channel, const SessionInfo& session) {
    const IOChannelStatus status = channel.Start(session, m_settings.program, m_settings.sessionDirectory,
                                                 m_settings.uiArgument, m_enableMode);
    if (status.code == IOChannelStatus::cDisabled) {
        channel.SetDisabled(true);
    } else if (status.code != IOChannelStatus::cStarted && !channel.Killed()) {
        channel.Kill(status);
    }
    if (channel.ShouldLogUIUserLogin()) Post(std::make_unique<UIUserLoginData>(status, session.userName));
}

void IOMan::LogKillEvent(IOChannel& channel) {
    if (channel.GetKillEventLogged()) return;
    channel.SetKillEventLogged();
    Post(std::make_unique<UISessionErrorData>(channel.GetKillReason(), channel.UserName()));
}

void IOMan::LogSessionRemoval(IOChannel& channel) {
    Post(std::make_unique<UISessionErrorData>(IOChannelStatus{}, channel.UserName()));
}

void IOMan::InitializeNewIOChannels() {
    for (IOChannel* channel : m_channels) {
        const uint32_t state = channel->GetState();
        if (state == IOChannel::cInitialized) continue;
        if (state == IOChannel::cReady || channel->Killed() || channel->Disabled()) {
            try {
                InitializeIOChannel(*channel);
            } catch (...) {
                // Nothing reached the program; it is initialised all the same
                // (below), as a program that could not be told anything.
                channel->SetInitialized();
            }
        }
        if (channel->GetState() != IOChannel::cInitialized || channel->Killed() || channel->Disabled()) continue;
        for (auto where = m_actions.begin(); where != m_actions.end();) {
            UIActionData& action = **where;
            if (action.request.waitForUI &&
                IsApplicableChannel(*channel, action.request.includeRemoteUsers, &action.request.groupList)) {
                action.taken = true;
                Post(std::move(*where));
                where = m_actions.erase(where);
            } else {
                ++where;
            }
        }
    }
}

uint32_t IOMan::GetLoginCountOfInterest(bool remote) const {
    uint32_t count = 0;
    for (const IOChannel* channel : m_channels) {
        if (channel->RemoteDisplay() != remote) continue;
        switch (m_holdMode) {
        case UIMissingHoldMode::None:
            if (channel->ProcessStarted()) ++count;
            break;
        case UIMissingHoldMode::Failed:
            if (channel->ProcessStarted() || channel->Killed()) ++count;
            break;
        case UIMissingHoldMode::All:
            ++count;
            break;
        }
    }
    return count;
}

uint32_t IOMan::GetKilledOrDisabledChannelCount(bool remote) const {
    uint32_t count = 0;
    for (const IOChannel* channel : m_channels) {
        if (channel->RemoteDisplay() != remote) continue;
        if (m_holdMode == UIMissingHoldMode::Failed && channel->Killed()) ++count;
        if (m_holdMode == UIMissingHoldMode::All && (channel->Killed() || channel->Disabled())) ++count;
    }
    return count;
}

bool IOMan::NobodyOfInterest(const UIActionData& action) const {
    return GetLoginCountOfInterest(false) == 0 &&
           (!action.request.includeRemoteUsers || GetLoginCountOfInterest(true) == 0);
}

void IOMan::MarkUnanswered(UIActionData& action) {
    if (action.request.commandType == 0) {
        action.unattended = true;
    } else {
        action.taken = true;
    }
}

void IOMan::ReturnRequestsWithoutUsers() {
    for (auto where = m_actions.begin(); where != m_actions.end();) {
        UIActionData& action = **where;
        if (action.request.needsUser && NobodyOfInterest(action)) {
            MarkUnanswered(action);
            Post(std::move(*where));
            where = m_actions.erase(where);
        } else {
            ++where;
        }
    }
}

IOChannel* IOMan::FindIOChannel(uint32_t id) const {
    for (IOChannel* channel : m_channels) {
        if (channel->ChannelId() == id) return channel;
    }
    return nullptr;
}

// ---- groups -----------------------------------------------------------------

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Strip(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

bool HasPrefix(const std::string& entry, char letter) {
    return entry.size() >= 2 && (entry[0] == letter || entry[0] == letter - 'a' + 'A') && entry[1] == ':';
}

}  // namespace

bool IOMan::IsGroupMember(const IOChannel& channel, const std::string& groups) const {
    std::string rest = Strip(groups);
    if (rest.empty()) return true;
    std::list<std::string> localGroups;
    bool localGroupsRead = false;
    const auto nextEntry = [&rest]() {
        const size_t comma = rest.find(',');
        std::string entry = rest.substr(0, comma);
        while (!entry.empty() && entry.back() == ' ') entry.pop_back();
        rest = comma == std::string::npos ? std::string() : Strip(rest.substr(comma + 1));
        return entry;
    };
    while (!rest.empty()) {
        const std::string entry = nextEntry();
        if (HasPrefix(entry, 'l')) {
            if (!localGroupsRead) {
                GetLocalGroupList(channel.UserHandle(), localGroups);
                localGroupsRead = true;
            }
            const std::string name = entry.substr(2);
            for (const std::string& group : localGroups) {
                if (group == name) return true;
            }
        } else if (HasPrefix(entry, 'd')) {
            // The domain group's name is the entry after this one, which the
            // test consumes.
            if (rest.empty()) break;
            const std::string name = nextEntry();
            if (IsDomainGroupMember(channel.UserHandle(), channel.ChannelId(), name.c_str())) return true;
        } else if (HasPrefix(entry, 's')) {
            // The user's own identifier is empty on this platform.
            if (entry.size() == 2) return true;
        }
    }
    return false;
}

bool IOMan::IsApplicableChannel(const IOChannel& channel, bool includeRemote, const std::string* groups) const {
    if (!includeRemote && channel.RemoteDisplay()) return false;
    if (!groups || groups->empty()) return true;
    return IsGroupMember(channel, *groups);
}

// ---- the process-wide queries ---------------------------------------------------

bool ExistsUILocalLogin() {
    const IOMan* manager = IOMan::The();
    return manager && manager->GetLocalLoginCount() > 0;
}

bool ExistsUIRemoteLogin() {
    const IOMan* manager = IOMan::The();
    return manager && manager->GetRemoteLoginCount() > 0;
}

bool ExistsUILocalDisplay() {
    const IOMan* manager = IOMan::The();
    return manager && manager->GetLocalDisplayCount() > 0;
}

bool ExistsUIRemoteDisplay() {
    const IOMan* manager = IOMan::The();
    return manager && manager->GetRemoteDisplayCount() > 0;
}
