#include "runtime/control/ControlManager.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/bytes/Ascii.h"
#include "foundation/bytes/ByteOrder.h"
#include "foundation/languages/ManyVersion.h"
#include "foundation/lifetime/ProcessWide.h"
#include "foundation/strings/PercentCoding.h"
#include "foundation/time/Clock.h"
#include "runtime/configuration/SettingStores.h"
#include "runtime/configuration/SettingValueAccess.h"
#include "runtime/control/RunControlHooks.h"
#include "runtime/control/ThreadKiller.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "runtime/network/GetHostByName.h"
#include "runtime/options/ClientSettings.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/options/WakeOnLANAdapterInfo.h"

// ---- services ---------------------------------------------------------------


hostent* ControlServices::LookUpHost(const char* name, hostent& result, char* buffer, uint32_t bufferLength) const {
    return GetHostByName(name, result, buffer, bufferLength);
}

const ControlServices& ControlServices::System() {
    static ProcessWide<const ControlServices> services;
    return *services;
}

// ---- life and stop ----------------------------------------------------------

namespace {

struct StopDescription {
    StopReason reason;
    const char* text;
};

const StopDescription stopDescriptions[] = {
    {1, "No initial action site"},
    {2, "Initial registration failure"},
    {3, "Initial reset failure"},
    {4, "No action site"},
    {5, "Registration failure"},
    {6, "Reset failure"},
    {7, "Unexpected error"},
    {8, "Stop event detected"},
    {9, "Stop event detected while sleeping"},
    {10, "WM_QUIT message received"},
    {11, "Exit action while evaluating relevance"},
    {12, "Unexpected error while evaluating relevance"},
    {13, "WM_ENDSESSION message received"},
    {14, "WM_ENDSESSION message received while displaying UI"},
    {15, "Service manager stop request"},
    {16, "Service manager shutdown request"},
    {17, "Minimum system requirements not met"},
    {18, "Missing engine"},
    {19, "Incompatible engine"},
    {20, "Storage creation error"},
    {21, "Failed loading action site masthead"},
    {22, "Unexpected error loading action site masthead"},
    {23, "Failed loading action site from masthead"},
    {24, "Failed loading action site"},
    {25, "Unexpected error loading sites"},
    {26, "An instance of ZIVClient.exe is already running"},
    {27, "Unexpected error at top level"},
    {28, "Failed setting up FIPS compatible OpenSSL"},
    {29, "Missing action site masthead"},
};

// The service manager's own requests end the agent normally.
constexpr StopReason cServiceManagerStop = 15;
constexpr StopReason cServiceManagerShutdown = 16;

}  // namespace

ControlManager& ControlManager::The() {
    static ProcessWide<ControlManager> manager;
    return *manager;
}

ControlManager::ControlManager(const ControlServices& services) : m_services(services) {}

ControlManager::~ControlManager() { EMsg::DebugMessage("ControlManager destructor"); }

// A signal handler may interrupt the main thread anywhere, also inside this
// function: an atomic that took a lock could deadlock there.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<StopReason>::is_always_lock_free);

void ControlManager::SetStopRequest(StopReason reason) {
    // The reason goes first, so that whoever sees the request sees a reason.
    StopReason none = 0;
    m_stopReason.compare_exchange_strong(none, reason);
    m_stopRequest = true;
    ThreadKiller::m_kill = true;
    m_wake.Signal();
}

StopReason ControlManager::GetStopReason() const {
    if (m_stopReason == cServiceManagerStop || m_stopReason == cServiceManagerShutdown) return 0;
    return m_stopReason;
}

const char* ControlManager::StopReasonDescription(StopReason reason) {
    for (const StopDescription& row : stopDescriptions) {
        if (row.reason == reason) return row.text;
    }
    return "No reason specified";
}

bool ControlManager::SleepShouldEnd(bool breakOnCommand) {
    if (m_stopRequest) return true;
    if (breakOnCommand && IsPendingCommand()) return true;
    return !ServiceMessageLoop();
}

void ControlManager::Sleep(int milliseconds, bool breakOnCommand) {
    const TimeMark end = TimeMark::Now() + TimeInterval::Milliseconds(milliseconds < 0 ? 0 : milliseconds);
    for (;;) {
        if (SleepShouldEnd(breakOnCommand)) return;
        const TimeMark before = TimeMark::Now();
        if (before >= end) return;
        constexpr int64_t cMicrosecondsPerMillisecond = 1000;
        const int64_t left = ((end - before).Microseconds() + cMicrosecondsPerMillisecond - 1) /
                             cMicrosecondsPerMillisecond;
        Clock::Current().WaitMilliseconds(m_wake.Descriptor(), static_cast<uint32_t>(left));
        const bool woken = m_wake.Take();
        // A clock that stood still through an unwoken wait (a test's
        // simulated clock) has slept the whole length.
        if (!woken && TimeMark::Now() == before) return;
    }
}

// ---- commands ---------------------------------------------------------------

bool ControlManager::IsPendingCommand() {
    if (m_commandPending) return true;
    if (!RunControlHooks::The().ReadCommand(m_command)) return false;
    JudgeHeldCommand();
    return m_commandPending;
}

void ControlManager::JudgeHeldCommand() {
    const ControlCommand& held = m_command;
    switch (held.command) {
    case ClientCommand::None:
        return;
    case ClientCommand::DownloadPing: {
        Log::MakeEntry("DownloadPing command received");
        uint64_t actionId = (static_cast<uint64_t>(held.argument2) << 32) | held.argument1;
        RunControlHooks::The().DownloadPinged(actionId);
        return;
    }
    case ClientCommand::GatherAction: {
        uint32_t version = 0;
        ConstManyVersionRef manyVersion;
        if (!RunControlHooks::The().ActionSiteVersion(version, manyVersion)) return;
        if (version == held.argument1) {
            Log::MakeEntry("GatherAction command received.  Version up to date, gathering skipped.");
            return;
        }
        NewMessageArrived();
        return;
    }
    case ClientCommand::GatherActionMV: {
        uint32_t version = 0;
        ConstManyVersionRef manyVersion;
        if (!RunControlHooks::The().ActionSiteVersion(version, manyVersion)) return;
        if (CRC(WithoutTrailingZeroes(manyVersion)) == held.argument1) {
            Log::MakeEntry("GatherActionMV command received.  Version up to date, gathering skipped.");
            return;
        }
        NewMessageArrived();
        return;
    }
    case ClientCommand::GatherHash:
    case ClientCommand::GatherHashMV: {
        bool multiVersion = held.command == ClientCommand::GatherHashMV;
        bool found = false;
        // Argument 1 is the site URL's checksum and argument 2 the version,
        // as the datagrams carry them and the service loop dispatches them.
        if (RunControlHooks::The().WouldGatherMatchingSites(found, held.argument2, multiVersion, held.argument1)) {
            NewMessageArrived();
            return;
        }
        Log::MakeEntry(multiVersion ? "GatherHashMV command received." : "GatherHash command received.");
        Log::MakeEntry(found ? "Already have this version of site." : "No matching site.");
        return;
    }
    default:
        NewMessageArrived();
        return;
    }
}

void ControlManager::NewMessageArrived() {
    const RunControlHooks& hooks = RunControlHooks::The();
    hooks.ResetEvaluationTooSoonTimer();
    hooks.CommandArrived(m_command);
    m_commandPending = true;
}

ControlCommand ControlManager::GetPendingCommand() {
    if (!IsPendingCommand()) return ControlCommand();
    m_commandPending = false;
    EMsg::NewCommandUsed(m_command.command, m_command.argument1, m_command.argument2);
    if (m_unregistered) m_forceRegister = true;
    return m_command;
}

void ControlManager::ThrowIfMessage() {
    if (m_stopRequest || IsPendingCommand()) throw ControlAction();
}

// ---- registration -----------------------------------------------------------

void ControlManager::Registered(uint32_t relayAddress) {
    m_forceRegister = false;
    m_unregistered = false;
    m_allowGather = true;
    m_lastRegistration = Now();
    m_registeredRelayAddress = relayAddress;
    ListenForCommands();
}

void ControlManager::RunUnregistered(bool relaySelectAttempted) {
    m_forceRegister = false;
    m_forceRelaySelect = false;
    m_unregistered = true;
    if (!relaySelectAttempted) {
        RelaySelectionTimer().MarkFailure(Now());
        m_allowGather = true;
    }
    ListenForCommands();
}

bool ControlManager::ClockOrAddressMoved(CallMemory& calls, const Instant& now) {
    if (!calls.called) calls = {true, now, IPChanged(now)};
    bool clockWentBack = calls.previousCall - now > cClockStepLimit;
    calls.previousCall = now;
    const Instant& change = IPChanged(now);
    if (change == calls.seenIPChange) return clockWentBack;
    calls.seenIPChange = change;
    return true;
}

bool ControlManager::NeedToRegister(const FileLocation& location, bool& needRelaySelect) {
    Instant now = Now();
    if (ClockOrAddressMoved(m_registerCalls, now)) {
        m_forceRegister = true;
    } else if (!m_unregistered) {
        TimeInterval interval = TimeInterval::Seconds(OptionsManager::The().GetRegistrationIntervalSeconds());
        if (now > m_lastRegistration + interval) m_forceRegister = true;
    }

    needRelaySelect = NeedToRelaySelect();
    const RunControlHooks& hooks = RunControlHooks::The();
    if (!needRelaySelect && !hooks.IsValidRelay(location, hooks.SelectedRelay())) {
        hooks.SetSelectedRelay(HostSelectorEntry());
        needRelaySelect = true;
    }
    return m_forceRegister || needRelaySelect;
}

bool ControlManager::NeedToRelaySelect() {
    Instant now = Now();
    if (ClockOrAddressMoved(m_relaySelectCalls, now)) m_forceRelaySelect = true;
    if (now > RelaySelectionTimer().NextTry()) m_forceRelaySelect = true;
    return m_forceRelaySelect;
}

ControlManager::RelayTimerSettings ControlManager::ReadRelayTimerSettings() {
    OptionsManager& options = OptionsManager::The();
    return {options.GetRelaySelectMinRetryIntervalSeconds(), options.GetRelaySelectMaxRetryIntervalSeconds(),
            options.GetRelaySelectIntervalSeconds()};
}

RetryTimer& ControlManager::RelaySelectionTimer() {
    Instant now = Now();
    if (!m_relayTimer) {
        m_relayTimerSettings = ReadRelayTimerSettings();
        m_relayTimer = std::make_unique<RetryTimer>(TimeInterval::Seconds(m_relayTimerSettings.minRetry),
                                                    TimeInterval::Seconds(m_relayTimerSettings.maxRetry),
                                                    TimeInterval::Seconds(m_relayTimerSettings.interval),
                                                    Instant::Never(), Instant::Never(), m_services);
        m_relayTimerSettingsRead = now;
        return *m_relayTimer;
    }
    bool clockWentBack = now < m_relayTimerSettingsRead;
    if (!clockWentBack && now <= m_relayTimerSettingsRead + cRelaySettingsInterval) return *m_relayTimer;
    RelayTimerSettings settings = ReadRelayTimerSettings();
    if (!(settings == m_relayTimerSettings)) {
        m_relayTimerSettings = settings;
        m_relayTimer->SetRetryTimes(TimeInterval::Seconds(settings.minRetry), TimeInterval::Seconds(settings.maxRetry),
                                    TimeInterval::Seconds(settings.interval));
    }
    m_relayTimerSettingsRead = now;
    return *m_relayTimer;
}

void ControlManager::RelaySelected(const ConstData& gatherUrl) {
    m_forceRelaySelect = false;
    Instant now = Now();
    m_lastRelaySelection = now;
    RelaySelectionTimer().MarkSuccess(now);
    OptionsManager::The().SetLastRelaySelectTime(now);
    SaveSelectedRelay(gatherUrl);
}

bool ControlManager::InitLastRelaySelectTime(const FileLocation& location, const ConstData& gatherUrl) {
    Instant stored;
    // A selection stored as later than now was timed by a clock that has
    // since been set back (or the file is damaged): selection is due, as
    // when the clock goes back while the agent runs.
    if (OptionsManager::The().GetLastRelaySelectTime(stored) && stored <= Now()) {
        m_lastRelaySelection = stored;
        RelaySelectionTimer().MarkSuccess(stored);
    }
    bool need = NeedToRelaySelect();
    HostSelectorEntry entry;
    const RunControlHooks& hooks = RunControlHooks::The();
    if (LoadSelectedRelay(entry, gatherUrl) && !hooks.IsValidRelay(location, entry)) {
        entry = HostSelectorEntry();
        need = true;
    }
    hooks.SetSelectedRelay(entry);
    return need;
}

namespace {

constexpr char cHostSelectorOption[] = "HostSelector";
constexpr char cGatherUrlOption[] = "GatherUrl";

// The bytes that stay as they are in the stored relay: letters, digits, '_'
// and the carriage return; every other byte (the zero byte too) is escaped.
const ByteSet& StoredRelayKeep() {
    static ProcessWide<const ByteSet> keep{ByteSet(Ascii::Alphanumeric_()).Add('\r')};
    return *keep;
}

}  // namespace

void ControlManager::SaveSelectedRelay(const ConstData& gatherUrl) {
    byte area[cSelectedRelayBufferLength];
    Buffer out(Data(area, sizeof area));
    out << RunControlHooks::The().SelectedRelay();
    std::string encoded = PercentEncode(out.Used(), StoredRelayKeep());
    UnixPlatform::UnixZIVSubsectionStore& store = UnixPlatform::ZIVGlobalOptionStore();
    store.SetString(cHostSelectorOption, ConstData(encoded));
    store.SetString(cGatherUrlOption, gatherUrl);
}

bool ControlManager::LoadSelectedRelay(HostSelectorEntry& entry, const ConstData& gatherUrl) {
    try {
        UnixPlatform::UnixZIVSubsectionStore& store = UnixPlatform::ZIVGlobalOptionStore();
        bool found = false;
        Stringy stored = store.GetString(cHostSelectorOption, found);
        if (!found) return false;
        std::string decoded = PercentDecode(stored.AsConstData());
        Stringy storedUrl = store.GetString(cGatherUrlOption, found);
        if (!found || storedUrl.AsConstData() != gatherUrl) return false;
        ConstBuffer in{ConstData(decoded)};
        in >> entry;
        return true;
    } catch (const DebuggableException&) {
        entry = HostSelectorEntry();
        return false;
    }
}

void ControlManager::ClearSelectedRelay() {
    UnixPlatform::UnixZIVSubsectionStore& store = UnixPlatform::ZIVGlobalOptionStore();
    store.SetString(cHostSelectorOption, ConstData(""));
    store.SetString(cGatherUrlOption, ConstData(""));
    m_lastRelaySelection = Instant();
    RelaySelectionTimer().MarkSuccess(m_lastRelaySelection);
    OptionsManager::The().SetLastRelaySelectTime(m_lastRelaySelection);
}

// ---- IP addresses -----------------------------------------------------------

bool ControlManager::LookUpLocalAddresses(std::vector<uint32_t>& addresses) const {
    constexpr int cIPv4AddressLength = 4;
    hostent entry;
    char buffer[cHostLookupBufferLength];
    hostent* found = m_services.LookUpHost("localhost", entry, buffer, sizeof buffer);
    if (!found) found = m_services.LookUpHost("LocalHost", entry, buffer, sizeof buffer);
    if (!found || found->h_addrtype != AF_INET || found->h_length != cIPv4AddressLength) return false;
    for (char** address = found->h_addr_list; address && *address; ++address) {
        uint32_t value = 0;
        ConstData(*address, cIPv4AddressLength) >> BigEndian<4>(value);
        addresses.push_back(value);
    }
    return true;
}

bool ControlManager::AdapterAddressAmong(const std::vector<uint32_t>& addresses) const {
    try {
        WakeOnLANAdapterInfo adapter = TextToWakeOnLANAdapterInfo(OptionsManager::The().GetWOLNetInfo());
        return std::find(addresses.begin(), addresses.end(), adapter.address) != addresses.end();
    } catch (const DebuggableException&) {
        return false;
    }
}

const Instant& ControlManager::IPChanged(const Instant& now) {
    // A clock set back below the last look must not hold the next one off.
    if (now >= m_lastIPCheck && now < m_lastIPCheck + cIPCheckInterval) return m_lastIPChange;
    m_lastIPCheck = now;
    std::vector<uint32_t> addresses;
    if (!LookUpLocalAddresses(addresses)) return m_lastIPChange;
    if (addresses == m_ipAddresses) return m_lastIPChange;
    m_ipAddresses = std::move(addresses);
    bool counts = m_unregistered || !AdapterAddressAmong(m_ipAddresses);
    if (counts) m_lastIPChange = now;
    return m_lastIPChange;
}

void ControlManager::InitIPAddressList() { IPChanged(Now()); }

void ControlManager::GetIPAddressList(uint32_t& count, const uint32_t** addresses) const {
    count = static_cast<uint32_t>(m_ipAddresses.size());
    *addresses = m_ipAddresses.empty() ? nullptr : m_ipAddresses.data();
}

// ---- listener -----------------------------------------------------------------

void ControlManager::ListenForCommands() {
    // A command held here was already reported to command polling, which will
    // not deliver it again; dropping it would lose it for good, so it stays
    // held until the service loop takes it.
    OptionsManager& options = OptionsManager::The();
    bool listen = options.ListenEnable();
    std::string adapterText(MakeString(options.GetWOLNetInfo()));
    ClientWOLForwardingParameters parameters;

    if (listen && options.GetWolForwardingEnabled()) {
        try {
            WakeOnLANAdapterInfo adapter = TextToWakeOnLANAdapterInfo(ConstData(adapterText));
            ClientWOLForwardingParameters wanted;
            wanted.adapterAddress = adapter.address;
            wanted.subnetAddress = adapter.subnet.Address();
            // The forwarder takes a prefix of 0 as the all-ones mask.
            wanted.subnetMask = adapter.subnet.PrefixLength() == 0 ? 0xFFFFFFFFu : adapter.subnet.Mask();
            wanted.packetsPerSecond = options.GetWolForwardingRate();
            wanted.debugLogging = options.GetWolDebugLogging() && EMsg::GetUDPMessagesEnabled();
            Stringy password = options.GetWolForwardingPassword();
            std::memcpy(wanted.subnetPassword, password.CString(),
                        std::min<uint32_t>(password.GetLength(), ClientWOLForwardingParameters::cPasswordLength));
            // Forward requests are taken only from the relay the agent
            // registered through. The selected relay is not it: a selection
            // stores its relay only after the registration through it.
            wanted.relayAddress = m_registeredRelayAddress;
            wanted.forwardingEnabled = true;
            parameters = wanted;
            Log::MakeEntry(("Configuring listener as wake-on-lan forwarder(AdapterInfo=" + adapterText + ").").c_str());
        } catch (const DebuggableException&) {
            parameters = ClientWOLForwardingParameters();
            Log::MakeEntry(
                ("Configuring listener failed to initialize as wake-on-lan forwarder(AdapterInfo=" + adapterText + ").")
                    .c_str());
        }
    }
    if (listen && !parameters.forwardingEnabled) Log::MakeEntry("Configuring listener without wake-on-lan");
    if (!listen) Log::MakeEntry("Configuring listener disabled");

    RunControlHooks::The().ConfigureListener(listen, options.ListenPort(), parameters);
}

// ---- sites ------------------------------------------------------------------

void ControlManager::SaveChangedSites() {
    RunControlHooks::The().ForEachChangedSite([](const Stringy& name, const std::function<void()>& save) {
        // Site names come from mastheads: one event line each, whatever they hold.
        EMsg::DebugMessage("SaveChangedSites: saving site", Log::Loggable(name).CString());
        try {
            save();
        } catch (const DebuggableException&) {
            EMsg::DebugMessage("Failed saving site, setup for full report.");
            OptionsManager::The().SetFullReportNeeded(true);
        }
    });
}

// ---- network connection -------------------------------------------------------

bool ControlManager::GetConnectedToZIVNetwork(AuthenticationHandler& auth) {
    SetConnectedToZIVNetwork(ReadYesNoSetting(ClientSettingId::CommConnectedToZIVNetwork), auth);
    return m_connectedToNetwork;
}

void ControlManager::SetConnectedToZIVNetwork(bool connected, AuthenticationHandler& auth) {
    if (connected == m_connectedToNetwork) return;
    SetSettingValueBoolean(SettingKey(ClientSettingId::CommConnectedToZIVNetwork), connected);
    m_connectedToNetwork = connected;
    if (connected) TriggerConnectionEvent(auth);
}

bool ControlManager::GetConnectionTriggersEnabled() {
    return ReadYesNoSetting(ClientSettingId::CommEnableConnectionTriggers);
}

void ControlManager::TriggerConnectionEvent(AuthenticationHandler& auth) {
    EMsg::ConnectionEvent();
    if (!GetConnectionTriggersEnabled()) return;
    if (m_unregistered) ForceRegister();
    RunControlHooks::The().Reconnected(auth);
}
