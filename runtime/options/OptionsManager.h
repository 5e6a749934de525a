// OptionsManager: the process-wide singleton through which the agent reads its
// options. It holds
//   - cached copies of the resource-pacing and proxy settings, refreshed from
//     the configuration file when the service loop asks (RefreshRealtimeControls,
//     RefreshCommunicationControls);
//   - the agent's stored state in the global option store (computer id, listen
//     port, registration count, report sequence numbers, relay-selection
//     times, action-lock state and more), every write going to the
//     configuration file at once;
//   - the relay configuration in memory, from which it builds the
//     registration, report, gather, upload and download URLs;
//   - the action lock's controller, exempt sites and masthead value.
// Plain client settings are read by one-line getters with the catalogue's key,
// limits and default (runtime/ClientSettings.h), on every call unless a getter
// says it is cached.
//
// Threads: the object takes no lock for the configuration (the configuration
// layer serialises every read and write), so the getters that read settings
// may be called from any thread. The proxy texts are guarded by a lock of
// their own, since the HTTP threads read them while the main thread
// refreshes them. The getters that re-read a text on every call return a
// copy, and the read-once values are read under a once-flag, so all of them
// may be called from any thread too; the references of the read-once getters
// stay valid for the life of the process. Everything else is written by the
// main thread only (start-up, the refresh calls of the service loop,
// registration, relay selection) and read there.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "foundation/bytes/ConstData.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/time/Instant.h"
#include "foundation/strings/Stringy.h"
#include "foundation/time/TimeInterval.h"
#include "runtime/threads/AccessLock.h"
#include "runtime/options/ClientSettings.h"

class OptionsManager {
public:
    enum ReportEncryption : uint32_t {
        ReportEncryptionRequired = 0,
        ReportEncryptionOptional = 1,
        ReportEncryptionNone = 2,
    };
    enum AskToConnectType : uint32_t { AskToConnectNever = 0 };
    // Who may lock and unlock actions.
    enum ActionLockController : uint32_t {
        ActionLockControllerClient = 0,
        ActionLockControllerConsole = 1,
        ActionLockControllerNobody = 2,
    };
    // Task priority levels.
    static constexpr int cPriorityLowest = 0;
    static constexpr int cPriorityIdle = 1;
    static constexpr int cPriorityNormal = 2;
    // The listen port while no other is known.
    static constexpr uint16_t cDefaultListenPort = 6603;

    // ---- life and refresh ---------------------------------------------------
    // The singleton, built on first use (priority 1, then the resource
    // controls read) and never destroyed (ProcessWide): no destructor, and
    // so no "OptionsManager destructor" event, runs at exit.
    static OptionsManager& The();

    // Re-reads the configuration file when it changed, then the resource
    // controls in their fixed order, then hands the idle and normal work and
    // sleep values to the CPU budget.
    void RefreshRealtimeControls();
    // Re-reads the proxy user, password, server and port; true when any of
    // them changed.
    bool RefreshCommunicationControls();

    // ---- resource pacing (cached) --------------------------------------------
    uint32_t GetWorkIdle() const { return m_workIdle; }
    uint32_t GetWorkLowest() const { return m_workLowest; }
    uint32_t GetWorkNormal() const { return m_workNormal; }
    uint32_t GetSleepIdle() const { return m_sleepIdle; }
    uint32_t GetSleepLowest() const { return m_sleepLowest; }
    uint32_t GetSleepNormal() const { return m_sleepNormal; }
    uint32_t GetSlowTrickleSleep() const { return m_slowTrickleSleep; }
    uint32_t GetInterruptSeconds() const { return m_interruptSeconds; }
    uint32_t GetFlushWorkingSetSeconds() const { return m_flushWorkingSetSeconds; }
    bool GetUseChangeWatcher() const { return m_useChangeWatcher; }
    static constexpr uint32_t GetMaxSleepAdjust() { return 1000; }
    static constexpr uint32_t GetMaxWork() { return 500; }
    static constexpr uint32_t GetMaxSleep() { return 3600000; }

    // Hands the level to the platform and keeps the level it returns.
    void SetPriority(int level);
    int GetPriority() const { return m_priority; }
    void SetHighPriorityActive(bool active) { m_highPriorityActive = active; }
    bool GetHighPriorityActive() const { return m_highPriorityActive; }
    // The work value of the current priority (0 lowest, 2 normal, any other
    // idle) times the action percent / 100, at least 1.
    uint32_t GetActionWork() const;
    // The same with the sleep value; 0 is allowed.
    uint32_t GetActionSleep() const;
    // Read on the first call only (default yes).
    bool GetEnableSideLineOptimization();

    // ---- proxy (cached) -------------------------------------------------------
    // Empty when unset, never null. Any thread.
    Stringy GetProxyUser() const;
    Stringy GetProxyPass() const;
    Stringy GetProxyServer() const;
    uint16_t GetProxyPort() const;

    // ---- client settings read on every call -------------------------------------
    bool GetQuietEnable() const;
    // At most 5 characters; empty when absent or longer.
    Stringy GetQuietStartTime() const;
    uint32_t GetQuietSeconds() const;
    bool ListenEnable() const;
    bool GetWolForwardingEnabled() const;
    bool GetWolDebugLogging() const;
    uint32_t GetWolForwardingRate() const;
    // The setting, or empty when absent or longer than 1022 characters.
    Stringy GetWolSubnetOverride() const;
    // A credential: never log it.
    Stringy GetWolForwardingPassword() const;
    bool GetCommandPollEnable() const;
    uint32_t GetCommandPollIntervalSeconds() const;
    // The tunnel certificate file, or empty when absent or over-long.
    void GetCertFile(Stringy& file) const;
    uint32_t GetRedirectionSourcePort() const;
    uint32_t GetRedirectionDestPort() const;
    bool GetSkipInternetActiveTest() const;

    uint32_t GetRegistrationIntervalSeconds() const;
    uint32_t GetRegisterAttemptCount() const;
    uint32_t GetMinRegisterAttemptDelaySeconds() const;
    // The longest delay, or the shortest when that is larger.
    uint32_t GetMaxRegisterAttemptDelaySeconds() const;
    uint32_t GetAutomaticRoutesToTryBeforeFailover() const;
    // Straight from the client store, no length limit, empty by default.
    void GetAffiliationSeekList(Stringy& list) const;
    bool RegisterWith51Relays() const;
    uint32_t GetRelaySelectIntervalSeconds() const;
    uint32_t GetRelaySelectMinRetryIntervalSeconds() const;
    uint32_t GetRelaySelectMaxRetryIntervalSeconds() const;
    uint8_t GetRelaySelectMaximumTTLToPing() const;
    uint8_t GetRelaySelectManualMaximumTTLToPing() const;
    uint32_t GetRelaySelectPingDelayMicroSeconds() const;
    uint32_t GetRelaySelectGatherInhibitSeconds() const;
    uint32_t GetResistFailureIntervalSeconds() const;
    bool GetRelayEnableAutomaticSelect() const;
    bool GetRelaySelectPingMinimalRepetitionCounts() const;
    bool GetRelaySelectAutomatic() const;

    uint32_t GetDownloadRetryMinutes() const;
    uint32_t GetDownloadRetryLimit() const;
    uint32_t GetDownloadChannelThreshold() const;
    bool GetDynamicThrottleEnabled() const;
    uint32_t GetDynamicThrottleMaxBytesPerSecond() const;
    uint32_t GetDynamicThrottleMinBytesPerSecond() const;
    uint32_t GetDynamicThrottlePercentage() const;
    uint32_t GetDownloadLimitBytesPerSecond() const;
    // The setting when present (empty when it is longer than 1022
    // characters); without it, the computer id in decimal.
    Stringy GetThrottleGroup() const;
    uint32_t GetDownloadInactivityTimeout() const;
    uint32_t GetUtilitiesCacheLimitMB() const;
    uint32_t GetDownloadsCacheLimitMB() const;
    bool GetDownloadDirect() const;
    bool GetDownloadDirectOnFail() const;
    bool DownloadMirrorBypass() const;

    uint32_t MinimumReportInterval() const;
    uint32_t MinimumAnalysisInterval() const;
    // False when full reports are disabled; else whether the marker file
    // "__fullReportNeeded" exists in the global directory.
    bool GetFullReportNeeded() const;
    // Only while full reports are enabled: true creates the marker (a
    // failure is ignored), false deletes it (a failure throws its FileIOError).
    void SetFullReportNeeded(bool needed) const;
    // "required" 0, "optional" 1 (ASCII case ignored); anything else,
    // absent or longer than 14 characters: 2.
    ReportEncryption GetReportEncryption() const;
    // The setting when present and at most 1022 characters, else the fallback.
    Stringy GetReportEncoding(const char* fallback) const;

    // 0 (never give up) is 4294967295.
    uint32_t GetRestartTimeoutMinutes() const;
    bool GetSkipVoluntaryOnForceShutdown() const;
    // True and the locale when the setting exists (empty when over-long);
    // false and locale untouched when it is absent.
    bool GetActionLocale(Stringy& locale) const;
    bool GetActionLocaleEnable() const;

    uint32_t GetLogDays() const;
    uint32_t GetLogMaxSize() const;

    // ---- settings the options manager writes -------------------------------------
    void SetShutdownReason(const char* reason) const;
    // The local time now as a date-time text, then the content text.
    void SetRelevanceResetFailed(const char* content) const;

    // ---- global options -------------------------------------------------------------
    uint64_t ComputerId() const;
    // Writes the option, then the debug event "Computer ID" with the id.
    void SetComputerId(uint64_t id) const;
    // While the kept port is 6603, reads "ListenPort" and keeps it when below
    // 65535; another kept port is returned without reading.
    uint16_t ListenPort();
    // Keeps the port and the relay's wake-on-LAN adapter text; writes the port.
    void SetListenPort(uint16_t port, const Stringy& adapterText);
    // The kept adapter text without its NUL.
    ConstData GetWOLNetInfo() const { return m_wolAdapterText.AsConstData(); }

    uint32_t GetRegistrationCount() const;
    void SetRegistrationCount(uint32_t count) const;
    uint32_t GetReportSequenceNumber() const;
    void SetReportSequenceNumber(uint32_t number) const;
    uint32_t GetLastFullReportSequenceNumber() const;
    void SetLastFullReportSequenceNumber(uint32_t number) const;
    // The stored times and the clock shift are whole seconds, a count whose
    // microseconds do not fit 64 signed bits saturating at its sign's end
    // (Instant::Latest() or Instant::Never() for the times).
    TimeInterval GetLastKnownClockShift() const;
    // Whole seconds, truncated toward zero.
    void SetLastKnownClockShift(TimeInterval shift) const;
    // False and time untouched when the option is absent.
    bool GetLastRelaySelectTime(Instant& time) const;
    void SetLastRelaySelectTime(const Instant& time) const;
    // Re-read on every call.
    Stringy GetRelayVersionString() const;
    void SetLastRelayVersionString(const Stringy& version) const;
    Stringy GetRegistrationServerVersionString() const;
    void SetRegistrationServerVersionString(const Stringy& version) const;
    Stringy GetServerName() const;
    void SetServerName(const Stringy& name) const;
    uint32_t GetServerId() const;
    void SetServerId(uint32_t id) const;
    bool GatherManualOnly() const;
    void SetGatherManualOnly(bool manualOnly) const;
    bool GatherOnlyDuringUserPeriod() const;
    uint32_t GatherUserPeriodStart() const;
    uint32_t GatherUserPeriodEnd() const;
    int32_t GetPostponedActionRemindIntervalSeconds() const;
    void SetPostponedActionRemindIntervalSeconds(int32_t seconds) const;
    bool GetPostponedActionRemindTime(Instant& time) const;
    void SetPostponedActionRemindTime(const Instant& time) const;
    uint64_t GetActiveActionId() const;
    void SetActiveActionId(uint64_t id) const;
    bool GetRestartAttempted() const;
    void SetRestartAttempted(bool attempted) const;
    // Re-read on every call; empty when unset.
    FileLocation GetCarbonCopyLocation() const;
    FileLocation GetEncryptedCarbonCopyPath() const;
    // Re-read on every call; false and text untouched when the option is absent.
    bool GetBootTime(Stringy& text) const;
    void SetBootTime(const char* text) const;
    bool GetActionPostponedBootTime(Stringy& text) const;
    void SetActionPostponedBootTime(const char* text) const;
    static constexpr AskToConnectType AskToConnect() { return AskToConnectNever; }

    // ---- locations -------------------------------------------------------------
    // Read once per process from "StoragePath" and "LibPath", with the
    // platform defaults "/var/opt/ZIVClient" and "/opt/ZIVClient/ZIVLib".
    const FileLocation& StorageLocation();
    const FileLocation& LibLocation();
    // "__revocations" in the global directory.
    FileLocation GetRevocationLocation() const;
    // Copies the file over the action-site masthead location; only a file of
    // 1 to 2^32 - 1 bytes. False for any other length and on any failure.
    bool SetActionMasthead(const FileLocation& file) const;
    // The text of the maker's support site URL; the same bytes on every call.
    // The URL model lives above this layer: its users parse the text.
    static ConstData GetTechSupportSite();
    static constexpr bool GetUseUrlMoniker() { return false; }

    void SetSavedProcessStackLimit(uint32_t limit) { m_savedProcessStackLimit = limit; }
    uint32_t GetSavedProcessStackLimit() const { return m_savedProcessStackLimit; }

    // ---- relay configuration and service URLs ---------------------------------------
    // In-memory copies of the action-site masthead's URLs.
    void SetRegistrationUrl(const Stringy& url) { m_registrationUrl = url; }
    void SetReportUrl(const Stringy& url) { m_reportUrl = url; }
    void SetMirrorGatherUrl(const Stringy& url) { m_mirrorGatherUrl = url; }
    void SetMirrorDownloadUrl(const Stringy& url) { m_mirrorDownloadUrl = url; }
    const Stringy& RegistrationUrl() const { return m_registrationUrl; }
    const Stringy& ReportUrl() const { return m_reportUrl; }
    const Stringy& MirrorGatherUrl() const { return m_mirrorGatherUrl; }
    const Stringy& MirrorDownloadUrl() const { return m_mirrorDownloadUrl; }

    // The parts of the action-site URL, read by the caller (the URL model
    // lives above this layer): its scheme and port when it has them, which
    // replace the kept ones; its authority always. Throws nothing but
    // std::bad_alloc (then nothing changes), so a caller that reads every
    // part of the URL first changes nothing when a part is bad.
    void SetActionSiteInfo(std::optional<ConstData> scheme, ConstData authority, std::optional<uint32_t> port);
    const Stringy& ActionSiteScheme() const { return m_actionSiteScheme; }
    const Stringy& ActionSitePort() const { return m_actionSitePort; }
    const Stringy& ActionSiteAddrPort() const { return m_actionSiteAddrPort; }
    const Stringy& RelaySelectAddrPort() const { return m_relaySelectAddrPort; }

    // Keeps the authority of the relay the agent registered through, with one
    // trailing "/" unless it is empty or has one.
    void SetRelayControlServer(const char* url);
    const Stringy& RelayControlServer() const { return m_relayControlServer; }

    // The four outcomes of relay selection.
    void SetConfigurationRoot();
    void SetConfigurationMain(bool viaLocal);
    void SetConfigurationDownloadsOnly();
    void SetConfiguration(bool viaLocal, const Stringy& relayAddrPort);
    bool IsRootServer() const { return m_rootServer; }
    bool IsControlViaLocal() const { return m_controlViaLocal; }

    // Each replaces the text it is given.
    void GetRegistrationUrl(Stringy& url);
    void GetLastAttemptedRegistrationUrl(Stringy& url) const { url = m_lastAttemptedRegisterUrl; }
    void BuildRegistrationUrl(Stringy& url);
    void BuildReportUrl(Stringy& url);
    // The flag does not change the result; siteUrl is appended unchanged.
    void BuildGatherUrl(bool flag, ConstData siteUrl, Stringy& url);
    void BuildUploadParentRelay(Stringy& url) const;
    void BuildLocalDownloadRelayUrl(Stringy& url);
    // entry: one host name of the manual relay list.
    void BuildManualRelayUrl(ConstData entry, Stringy& url);

    // The relay-service path settings, or their defaults (also when a
    // setting is longer than 1022 characters). No leading "/". Re-read on
    // every call.
    Stringy PathToGatherRelayCGI() const;
    Stringy PathToRegistrationRelayCGI() const;
    Stringy PathToReportRelayCGI() const;
    Stringy PathToDownloadRelayUrl() const;

    // The relay URL settings, re-read on every call; empty when absent; an
    // over-long setting is rewritten as empty and the empty text returned.
    Stringy PrimaryDownloadRelayUrl() const;
    Stringy SecondaryDownloadRelayUrl() const;
    Stringy FailoverRelayUrl() const;
    Stringy ManualRelayList() const;
    // Write the setting, with the effective date of
    // "__RelaySelect_Automatic" when that has one.
    void SetPrimaryDownloadRelayUrl(const Stringy& url);
    void SetSecondaryDownloadRelayUrl(const Stringy& url);
    void SetManualRelayList(const Stringy& list);
    // Writes the setting (no effective-date step).
    void SetFailoverRelayUrl(const Stringy& url);

    bool GetDownloadsFromControlServer() const { return m_downloadsFromControlServer; }
    void SetDownloadsFromControlServer(bool fromControlServer) { m_downloadsFromControlServer = fromControlServer; }

    // ---- action lock -------------------------------------------------------------------
    // The epoch itself means locked with no end; one microsecond after it, unlocked.
    static constexpr Instant cActionLockForever = Instant(0);
    static constexpr Instant cActionLockOff = Instant(1);

    // Null or "nobody" 2, "client" 0, "console" 1 (ASCII case ignored); any
    // other text 2, stored as "nobody". Writes the global option
    // "ActionLockController".
    void SetActionLockController(const char* text);
    ActionLockController GetActionLockController() const { return m_actionLockController; }
    // The exempt sites, by URL text (byte comparison).
    void SetActionLockOmitSite(const char* url);
    void ResetActionLockOmit() { m_omitActionLockList.clear(); }
    bool GetActionLockOmitSite(const char* url) const;
    // The masthead's initial lock value: empty, "on", "off" or seconds.
    void SetActionLockInitialMastheadValue(const char* value) { m_actionLockInitialValue = value; }
    // Writes the masthead's initial state only when no state is stored yet.
    void SetActionLockInitial(const Instant& now);
    // The stored lock state: true and the expiry when there is one; false
    // when it is absent, empty or unreadable (never throws). An over-long
    // stored state is reset to the empty text.
    bool GetActionLockExpireDate(Instant& expiry);
    // Stores "true", "false" or the expiry as a date-time text in zone +0000,
    // with effective as the effective date; the store's result.
    bool SetActionLockExpireDate(const Instant& expiry, const Instant& effective);
    // Only when no state is stored: carries the older global options
    // "ActionLockExpire" / "ActionLockEffective" over.
    void TransferOldActionLock();

    OptionsManager(const OptionsManager&) = delete;
    OptionsManager& operator=(const OptionsManager&) = delete;

private:
    OptionsManager();
    template <typename> friend class ProcessWide;
    ~OptionsManager();

    uint32_t PriorityWork() const;
    uint32_t PrioritySleep() const;
    bool RefreshProxyText(ClientSettingId id, Stringy& cached);
    void BuildPrimaryRelayFromSelection();
    void WriteRelayUrlSetting(ClientSettingId id, const Stringy& url);
    Stringy PortPart() const;
    void LogRegistrationAttempt(const char* text, const Stringy& url) const;

    // Resource controls and their values before the first refresh.
    uint32_t m_flushWorkingSetSeconds = 600;
    uint32_t m_workIdle = 10;
    uint32_t m_workLowest = 20;
    uint32_t m_workNormal = 20;
    uint32_t m_slowTrickleSleep = 32;
    uint32_t m_sleepIdle = 480;
    uint32_t m_sleepLowest = 30;
    uint32_t m_sleepNormal = 1;
    uint32_t m_interruptSeconds = 60;
    uint32_t m_actionPercent = 20;
    bool m_useChangeWatcher = true;
    bool m_highPriorityActive = false;
    int m_priority = cPriorityIdle;

    std::once_flag m_sideLineOptimizationRead;
    bool m_sideLineOptimization = true;

    // Proxy controls; the lock guards these four.
    mutable AccessLock m_proxyLock;
    Stringy m_proxyUser;
    Stringy m_proxyPass;
    Stringy m_proxyServer;
    uint16_t m_proxyPort = 0;

    uint16_t m_listenPort = cDefaultListenPort;
    Stringy m_wolAdapterText;
    uint32_t m_savedProcessStackLimit = 0;

    // Read once per process, by whichever thread calls first; never changed
    // afterwards.
    std::once_flag m_storageLocationRead;
    std::once_flag m_libLocationRead;
    FileLocation m_storageLocation;
    FileLocation m_libLocation;

    // Relay configuration, in memory only.
    Stringy m_actionSiteScheme;
    Stringy m_actionSitePort;
    Stringy m_actionSiteAddrPort;
    Stringy m_relaySelectAddrPort;
    Stringy m_relayControlServer;
    bool m_rootServer = false;
    bool m_controlViaLocal = false;
    bool m_downloadsFromControlServer = true;
    Stringy m_registrationUrl;
    Stringy m_reportUrl;
    Stringy m_mirrorGatherUrl;
    Stringy m_mirrorDownloadUrl;
    Stringy m_lastAttemptedRegisterUrl;

    // Action lock.
    ActionLockController m_actionLockController = ActionLockControllerNobody;
    std::vector<Stringy> m_omitActionLockList;
    Stringy m_actionLockInitialValue;

    friend class ListenPortOverride;
    friend class RelayConfigurationOverride;
};

// Saves the relay configuration the process keeps in memory (the action
// site's parts, the selected relay, the four selection outcomes and the
// masthead's URLs) and puts it back when it ends (nothing is written to the
// options), the way FileSystemCallsOverride does for the system-call table;
// for tests that configure relays. Main thread only.
class RelayConfigurationOverride {
public:
    RelayConfigurationOverride() : m_saved(Take(OptionsManager::The())) {}
    ~RelayConfigurationOverride() { Put(OptionsManager::The(), m_saved); }
    RelayConfigurationOverride(const RelayConfigurationOverride&) = delete;
    RelayConfigurationOverride& operator=(const RelayConfigurationOverride&) = delete;

private:
    struct Saved {
        Stringy scheme, port, addrPort, relaySelectAddrPort, relayControlServer;
        bool rootServer, controlViaLocal, downloadsFromControlServer;
        Stringy registrationUrl, reportUrl, mirrorGatherUrl, mirrorDownloadUrl, lastAttemptedRegisterUrl;
    };
    static Saved Take(const OptionsManager& o) {
        return {o.m_actionSiteScheme, o.m_actionSitePort, o.m_actionSiteAddrPort, o.m_relaySelectAddrPort,
                o.m_relayControlServer, o.m_rootServer, o.m_controlViaLocal, o.m_downloadsFromControlServer,
                o.m_registrationUrl, o.m_reportUrl, o.m_mirrorGatherUrl, o.m_mirrorDownloadUrl,
                o.m_lastAttemptedRegisterUrl};
    }
    static void Put(OptionsManager& o, const Saved& s) {
        o.m_actionSiteScheme = s.scheme;
        o.m_actionSitePort = s.port;
        o.m_actionSiteAddrPort = s.addrPort;
        o.m_relaySelectAddrPort = s.relaySelectAddrPort;
        o.m_relayControlServer = s.relayControlServer;
        o.m_rootServer = s.rootServer;
        o.m_controlViaLocal = s.controlViaLocal;
        o.m_downloadsFromControlServer = s.downloadsFromControlServer;
        o.m_registrationUrl = s.registrationUrl;
        o.m_reportUrl = s.reportUrl;
        o.m_mirrorGatherUrl = s.mirrorGatherUrl;
        o.m_mirrorDownloadUrl = s.mirrorDownloadUrl;
        o.m_lastAttemptedRegisterUrl = s.lastAttemptedRegisterUrl;
    }

    Saved m_saved;
};

// Saves the listen port and the wake-on-LAN adapter text the process keeps
// and puts them back when it ends (nothing is written to the options), the
// way FileSystemCallsOverride does for the system-call table; for tests that
// call SetListenPort. Main thread only.
class ListenPortOverride {
public:
    ListenPortOverride()
        : m_listenPort(OptionsManager::The().m_listenPort), m_adapterText(OptionsManager::The().m_wolAdapterText) {}
    ~ListenPortOverride() {
        OptionsManager::The().m_listenPort = m_listenPort;
        OptionsManager::The().m_wolAdapterText = m_adapterText;
    }
    ListenPortOverride(const ListenPortOverride&) = delete;
    ListenPortOverride& operator=(const ListenPortOverride&) = delete;

private:
    uint16_t m_listenPort;
    Stringy m_adapterText;
};
