#include "runtime/options/ClientSettings.h"

#include <cstring>
#include <vector>

#include "runtime/configuration/SettingStores.h"
#include "runtime/configuration/SettingValueAccess.h"

namespace {
using K = ClientSettingKind;
using I = ClientSettingId;
constexpr ClientSetting Num(I id, const char* key, uint32_t min, uint32_t max, uint32_t def) {
    return {id, key, K::Number, min, max, def, nullptr, true, false};
}
constexpr ClientSetting YesNo(I id, const char* key, bool def) {
    return {id, key, K::YesNo, 0, 1, def ? 1u : 0u, nullptr, true, false};
}
constexpr ClientSetting Text(I id, const char* key, uint32_t length, const char* def, bool reset = false,
                             bool secret = false) {
    return {id, key, K::Text, 0, length, 0, def, reset, secret};
}
constexpr ClientSetting Store(I id, const char* key, const char* def) {
    return {id, key, K::StoreText, 0, 0, 0, def, false, false};
}
constexpr ClientSetting StoreYesNo(I id, const char* key, bool def) {
    return {id, key, K::StoreYesNo, 0, 1, def ? 1u : 0u, nullptr, false, false};
}
constexpr ClientSetting Written(I id, const char* key) { return {id, key, K::Written, 0, 0, 0, nullptr, false, false}; }
constexpr ClientSetting CfgText(I id, const char* key, const char* def) {
    return {id, key, K::ConfigurationText, 0, 0, 0, def, false, false};
}
constexpr ClientSetting CfgNum(I id, const char* key, uint32_t def) {
    return {id, key, K::ConfigurationNumber, 0, cSettingMax32, def, nullptr, false, false};
}
constexpr uint32_t M = cSettingMax32;
constexpr uint32_t T = cSettingTextLength;
}  // namespace

// clang-format off
constexpr ClientSetting cClientSettings[] = {
    // Resource: pacing, quiet period, tracking.
    Num(I::ResourceWorkIdle, "_ZIVClient_Resource_WorkIdle", 1, 500, 10),
    Num(I::ResourceSleepIdle, "_ZIVClient_Resource_SleepIdle", 1, 3600000, 480),
    Num(I::ResourceWorkLowest, "_ZIVClient_Resource_WorkLowest", 1, 500, 20),
    Num(I::ResourceSleepLowest, "_ZIVClient_Resource_SleepLowest", 1, 3600000, 30),
    Num(I::ResourceWorkNormal, "_ZIVClient_Resource_WorkNormal", 1, 500, 20),
    Num(I::ResourceSlowTrickleSleep, "_ZIVClient_Resource_SlowTrickleSleep", 1, 1000, 32),
    Num(I::ResourceSleepNormal, "_ZIVClient_Resource_SleepNormal", 1, 3600000, 1),
    Num(I::ResourceInterruptSeconds, "_ZIVClient_Resource_InterruptSeconds", 1, 600, 60),
    Num(I::ResourceActionPercent, "_ZIVClient_Resource_ActionPercent", 1, 99, 20),
    Num(I::ResourceFlushWorkingSetSeconds, "_ZIVClient_Resource_FlushWorkingSetSeconds", 0, 86400, 600),
    YesNo(I::ResourceUseChangeWatcher, "_ZIVClient_Resource_UseChangeWatcher", true),
    YesNo(I::ResourceEnableSideLineOptimization, "_ZIVClient_Resource_EnableSideLineOptimization", true),
    YesNo(I::ResourceQuietEnable, "_ZIVClient_Resource_QuietEnable", false),
    Text(I::ResourceQuietStartTime, "_ZIVClient_Resource_QuietStartTime", 5, ""),
    Num(I::ResourceQuietSeconds, "_ZIVClient_Resource_QuietSeconds", 0, M, 0),
    YesNo(I::ResourceEnableMiniDump, "_ZIVClient_Resource_EnableMiniDump", true),
    Text(I::ResourceTrackingFile, "_ZIVClient_Resource_TrackingFile", T, ""),
    Num(I::ResourceTrackingCount, "_ZIVClient_Resource_TrackingCount", 1, 5000, 100),
    Num(I::ResourceTrackingCycleSeconds, "_ZIVClient_Resource_TrackingCycleSeconds", 0, 86400, 0),

    // Communication: proxy, listener, wake-on-LAN forwarding, command polling, tunnel.
    Text(I::CommProxyUser, "_ZIVClient_Comm_ProxyUser", T, ""),
    Text(I::CommProxyPass, "_ZIVClient_Comm_ProxyPass", T, "", false, true),
    Text(I::CommProxyServer, "_ZIVClient_Comm_ProxyServer", T, ""),
    Num(I::CommProxyPort, "_ZIVClient_Comm_ProxyPort", 0, 65535, 0),
    YesNo(I::CommListenEnable, "_ZIVClient_Comm_ListenEnable", true),
    YesNo(I::CommWakeOnLanForwardingEnable, "_ZIVClient_Comm_WakeOnLanForwardingEnable", false),
    YesNo(I::CommWakeOnLanForwardingDebugLogging, "_ZIVClient_Comm_WakeOnLanForwardingDebugLogging", false),
    Num(I::CommWakeOnLanForwardingPacketsPerSecond, "_ZIVClient_Comm_WakeOnLanForwardingPacketsPerSecond", 1, 100, 10),
    Text(I::CommWakeOnLanSubnetCidrOverride, "_ZIVClient_Comm_WakeOnLanSubnetCidrOverride", T, ""),
    Text(I::CommWakeOnLanForwardingSubnetPassword, "_ZIVClient_Comm_WakeOnLanForwardingSubnetPassword", T, "", false, true),
    YesNo(I::CommCommandPollEnable, "_ZIVClient_Comm_CommandPollEnable", false),
    Num(I::CommCommandPollIntervalSeconds, "_ZIVClient_Comm_CommandPollIntervalSeconds", 60, 31536000, 900),
    Text(I::CommTunnelCertificate, "_ZIVClient_Comm_TunnelCertificate", T, ""),
    Num(I::CommTunnelRedirectionPort, "_ZIVClient_Comm_TunnelRedirectionPort", 0, 65535, 0),
    Num(I::CommTunnelRedirectionDestinationPort, "_ZIVClient_Comm_TunnelRedirectionDestinationPort", 0, 65535, 0),
    YesNo(I::CommSkipInternetActiveTest, "_ZIVClient_Comm_SkipInternetActiveTest", true),
    YesNo(I::CommConnectedToZIVNetwork, "_ZIVClient_Comm_ConnectedToZIVNetwork", true),
    YesNo(I::CommEnableConnectionTriggers, "_ZIVClient_Comm_EnableConnectionTriggers", false),

    // Registration and relay selection.
    Num(I::RegisterIntervalSeconds, "_ZIVClient_Register_IntervalSeconds", 0, 82800, 21600),
    Num(I::RegisterAttemptCount, "_ZIVClient_Register_AttemptCount", 1, 10, 2),
    Num(I::RegisterAttemptMinDelaySeconds, "_ZIVClient_Register_AttemptMinDelaySeconds", 1, 120, 30),
    Num(I::RegisterAttemptMaxDelaySeconds, "_ZIVClient_Register_AttemptMaxDelaySeconds", 1, 600, 120),
    Num(I::RegisterAutomaticRoutesToTryBeforeFailover, "_ZIVClient_Register_AutomaticRoutesToTryBeforeFailover", 1, M, 3),
    Store(I::RegisterAffiliationSeekList, "_ZIVClient_Register_Affiliation_SeekList", ""),
    YesNo(I::RegisterWith51Relays, "_ZIVClient_RegistrationManager_RegisterWith51Relays", false),
    Num(I::RelaySelectIntervalSeconds, "_ZIVClient_RelaySelect_IntervalSeconds", 600, 31536000, 21600),
    Num(I::RelaySelectMinRetryIntervalSeconds, "_ZIVClient_RelaySelect_MinRetryIntervalSeconds", 0, 31536000, 60),
    Num(I::RelaySelectMaxRetryIntervalSeconds, "_ZIVClient_RelaySelect_MaxRetryIntervalSeconds", 1, 31536000, 7200),
    Num(I::RelaySelectMaximumTTLToPing, "_ZIVClient_RelaySelect_MaximumTTLToPing", 1, 255, 20),
    Num(I::RelaySelectManualMaximumTTLToPing, "_ZIVClient_RelaySelect_ManualMaximumTTLToPing", 0, 255, 255),
    Num(I::RelaySelectPingDelayMicroSeconds, "_ZIVClient_RelaySelect_PingDelayMicroSeconds", 0, 1000000, 200),
    Num(I::RelaySelectGatherInhibitSeconds, "_ZIVClient_RelaySelect_GatherInhibitSeconds", 0, 3600, 600),
    Num(I::RelaySelectResistFailureIntervalSeconds, "_ZIVClient_RelaySelect_ResistFailureIntervalSeconds", 0, 21600, 600),
    Text(I::RelaySelectTertiaryRelayList, "_ZIVClient_RelaySelect_TertiaryRelayList", 16382, "", true),
    Text(I::RelaySelectFailoverRelay, "_ZIVClient_RelaySelect_FailoverRelay", T, "", true),
    YesNo(I::RelayEnableAutomaticSelection, "_ZIVClient_Relay_EnableAutomaticSelection", false),
    YesNo(I::RelayPingMinimalRepetitionCounts, "_ZIVClient_Relay_PingMinimalRepetitionCounts", true),
    YesNo(I::RelaySelectAutomatic, "__RelaySelect_Automatic", false),
    Text(I::RelayServer1, "__RelayServer1", T, "", true),
    Text(I::RelayServer2, "__RelayServer2", T, "", true),
    Written(I::RelayControlServer1, "__Relay_Control_Server1"),
    Written(I::RelayControlServer2, "__Relay_Control_Server2"),
    Written(I::RelayControlRootServer, "__Relay_Control_RootServer"),
    Text(I::PathToGatherRelayCGI, "__PathToGatherRelayCGI", T, "cgi-bin/quellport/ZIVGatherMirror.exe"),
    Text(I::PathToRegistrationRelayCGI, "__PathToRegistrationRelayCGI", T, "cgi-bin/quellport/clientregister.exe"),
    Text(I::PathToReportRelayCGI, "__PathToReportRelayCGI", T, "cgi-bin/quellport/PostResults.exe"),
    Text(I::PathToDownloadRelayUrl, "__PathToDownloadRelayUrl", T, "quellmirror/downloads"),
    {I::RelayIsDescendantExpirationAge, "_VornixServer_ClientRegister_IsDescendantExpirationAge", K::RelaySide, 0, 0, 0, nullptr, false, false},

    // Downloads.
    Num(I::DownloadRetryMinutes, "_ZIVClient_Download_RetryMinutes", 0, 480, 1),
    Num(I::DownloadRetryLimit, "_ZIVClient_Download_RetryLimit", 0, 100, 6),
    Num(I::DownloadChannelThreshold, "_ZIVClient_Download_ChannelThreshold", 0, 100000000, 500000),
    YesNo(I::DownloadDynamicThrottleEnabled, "_ZIVClient_Download_DynamicThrottleEnabled", false),
    Num(I::DownloadDynamicThrottleMaxBytesPerSecond, "_ZIVClient_Download_DynamicThrottleMaxBytesPerSecond", 0, M, M),
    Num(I::DownloadDynamicThrottleMinBytesPerSecond, "_ZIVClient_Download_DynamicThrottleMinBytesPerSecond", 0, M, 0),
    Num(I::DownloadDynamicThrottlePercentage, "_ZIVClient_Download_DynamicThrottlePercentage", 0, 100, 0),
    Num(I::DownloadLimitBytesPerSecond, "_ZIVClient_Download_LimitBytesPerSecond", 0, M, 0),
    // Without the setting the throttle group is the computer id in decimal.
    Text(I::DownloadThrottleGroup, "_ZIVClient_Download_ThrottleGroup", T, nullptr),
    Num(I::DownloadInactivityTimeout, "_ZIVClient_Download_InactivityTimeout", 0, M, 300),
    Num(I::DownloadUtilitiesCacheLimitMB, "_ZIVClient_Download_UtilitiesCacheLimitMB", 0, M, 10),
    Num(I::DownloadDownloadsCacheLimitMB, "_ZIVClient_Download_DownloadsCacheLimitMB", 0, M, 20),
    YesNo(I::DownloadDirect, "_ZIVClient_Download_Direct", false),
    YesNo(I::DownloadDirectOnFail, "_ZIVClient_Download_DirectOnFail", false),
    YesNo(I::DownloadMirrorBypass, "_ZIVClient_Download_MirrorBypass", false),

    // Reports.
    Num(I::ReportMinimumInterval, "_ZIVClient_Report_MinimumInterval", 0, 86400, 15),
    Num(I::ReportMinimumAnalysisInterval, "_ZIVClient_Report_MinimumAnalysisInterval", 0, 3600, 5),
    YesNo(I::ReportFullReportEnable, "_ZIVClient_Report_FullReportEnable", true),
    Text(I::ReportEncryption, "_ZIVClient_Report_Encryption", 14, nullptr),
    // The default is the caller's.
    Text(I::ReportEncoding, "_ZIVClient_Report_Encoding", T, nullptr),

    // Actions and the user interface.
    Num(I::ActionForceShutdownAbandonMinutes, "_ZIVClient_ActionManager_ForceShutdownAbandonMinutes", 0, M, 60),
    YesNo(I::ActionSkipVoluntaryOnForceShutdown, "_ZIVClient_ActionManager_SkipVoluntaryOnForceShutdown", false),
    Text(I::ActionLocale, "_ZIVClient_ActionManager_Locale", T, nullptr),
    YesNo(I::ActionLocaleEnable, "_ZIVClient_ActionManager_LocaleEnable", true),
    YesNo(I::ActionRPMConflictExists, "_ZIVClient_ActionManager_RPMConflictExists", true),
    Text(I::ActionUIArg, "_ZIVClient_ActionManager_UIArg", T, ""),
    Num(I::ActionHistoryDisplayDaysUser, "_ZIVClient_ActionManager_HistoryDisplayDaysUser", 0, M, 30),
    Num(I::ActionHistoryDisplayDaysTech, "_ZIVClient_ActionManager_HistoryDisplayDaysTech", 0, M, 30),
    Store(I::ActionHistoryModeUser, "_ZIVClient_ActionManager_HistoryModeUser", "UI"),
    Store(I::ActionHistoryModeTech, "_ZIVClient_ActionManager_HistoryModeTech", "All"),
    Store(I::ActionTrayMode, "_ZIVClient_ActionManager_TrayMode", "OffersTray"),
    Store(I::ActionBalloonMode, "_ZIVClient_ActionManager_BalloonMode", "HalfBalloon"),
    StoreYesNo(I::ActionUIAllowSnooze, "_ZIVClient_ActionManager_UIAllowSnooze", true),
    StoreYesNo(I::ActionUIAlwaysTopmost, "_ZIVClient_ActionManager_UIAlwaysTopmost", false),
    StoreYesNo(I::ActionDisplaySingleActionSummary, "_ZIVClient_ActionManager_DisplaySingleActionSummary", true),
    Store(I::ActionUIEnableMode, "_ZIVClient_ActionManager_UIEnableMode", "all"),
    Store(I::ActionUIMissingHoldMode, "_ZIVClient_ActionManager_UIMissingHoldMode", "failed"),
    Text(I::LockState, "__LockState", 62, nullptr, true),

    // Logging, events and other state.
    Num(I::LogDays, "_ZIVClient_Log_Days", 0, 366, 10),
    Num(I::LogMaxSize, "_ZIVClient_Log_MaxSize", 0, M, 524288),
    Num(I::EMsgDetail, "_ZIVClient_EMsg_Detail", 0, M, 0),
    Num(I::EMsgMaxSize, "_ZIVClient_EMsg_MaxSize", 0, 1073741824, 536870912),
    Text(I::EMsgFile, "_ZIVClient_EMsg_File", T, nullptr),
    Written(I::LastShutdownReason, "_ZIVClient_LastShutdown_Reason"),
    Written(I::EngineFailureTime, "_ZIVClient_EngineFailure_Time"),
    Written(I::EngineFailureContent, "_ZIVClient_EngineFailure_Content"),
    Text(I::CryptographyFipsMode, "_ZIVClient_Cryptography_FipsMode", 30, nullptr),
    Text(I::JobThreadDebugOutPath, "_ZIVClient_JobThread_DebugOutPath", T, nullptr),

    // Application usage statistics, read by the process table: two switches
    // (on when the value begins with "1") and the list of applications. The
    // limits are the lengths the table has always read.
    Text(I::UsageEnableAppUsage, "_ZIVClient_UsageManager_EnableAppUsage", 9, nullptr),
    Text(I::UsageEnableAppUsageSummary, "_ZIVClient_UsageManager_EnableAppUsageSummary", 9, nullptr),
    Text(I::UsageEnableAppUsageSummaryApps, "_ZIVClient_UsageManager_EnableAppUsageSummaryApps", 2047, nullptr),

    // Typed configuration values: "_", the product word, "_", the area, "_"
    // and the name; the product word "_ZIVClient" gives keys beginning "__".
    CfgText(I::UploadParentURL, "_ZIVClient_UploadManager_ParentURL", "/cgi-bin/quellport/postfile.exe"),
    CfgNum(I::UploadChunkSize, "_ZIVClient_UploadManager_ChunkSize", 131072),
    CfgNum(I::UploadThrottleKBPS, "_ZIVClient_UploadManager_ThrottleKBPS", 0),
    CfgNum(I::UploadCleanupHours, "_ZIVClient_UploadManager_CleanupHours", 72),
    CfgText(I::UploadBufferDirectory, "_ZIVClient_UploadManager_BufferDirectory", ""),
    CfgNum(I::ArchiveSendAll, "_ZIVClient_ArchiveManager_SendAll", 0),
    CfgNum(I::ArchiveMaxArchiveSize, "_ZIVClient_ArchiveManager_MaxArchiveSize", 1000000),
    CfgNum(I::ArchiveIntervalSeconds, "_ZIVClient_ArchiveManager_IntervalSeconds", 86400),
    CfgNum(I::ArchiveOperatingMode, "_ZIVClient_ArchiveManager_OperatingMode", 0),
    CfgText(I::ArchiveLastArchive, "__ZIVClient_ArchiveManager_LastArchive", ""),
    CfgNum(I::ArchiveLastIntervalNumber, "__ZIVClient_ArchiveManager_LastIntervalNumber", 0),
};
// clang-format on

static_assert(sizeof(cClientSettings) / sizeof(cClientSettings[0]) == cClientSettingCount, "one row per setting id");

namespace {
constexpr bool RowsInIdOrder() {
    for (size_t i = 0; i < cClientSettingCount; ++i) {
        if (static_cast<size_t>(cClientSettings[i].id) != i) return false;
    }
    return true;
}
}  // namespace
static_assert(RowsInIdOrder(), "rows follow the order of ClientSettingId");



const ClientSetting* FindClientSetting(const char* key) {
    if (!key) return nullptr;
    for (const ClientSetting& row : cClientSettings) {
        if (std::strcmp(row.key, key) == 0) return &row;
    }
    return nullptr;
}

uint32_t ReadNumberSetting(ClientSettingId id) {
    const ClientSetting& row = SettingRow(id);
    uint32_t value = row.numberDefault;
    GetSettingValueNumeric(row.key, value, row.minimum, row.maximum, row.numberDefault);
    return value;
}

bool ReadYesNoSetting(ClientSettingId id) {
    const ClientSetting& row = SettingRow(id);
    bool value = row.numberDefault != 0;
    GetSettingValueBoolean(row.key, value, row.numberDefault != 0);
    return value;
}

bool ReadTextSetting(ClientSettingId id, Stringy& text, bool* exists) {
    const ClientSetting& row = SettingRow(id);
    // Two bytes of the buffer are not usable: the NUL and the one that tells
    // a value of exactly the limit from a longer one.
    std::vector<char> buffer(static_cast<size_t>(row.maximum) + 2);
    bool found = false;
    bool usable = GetSettingValueString(row.key, buffer.data(), static_cast<uint32_t>(buffer.size()), found);
    if (exists) *exists = found;
    if (usable) {
        text = Stringy(buffer.data());
        return true;
    }
    if (found && row.writeBack) ZIVClientSettingStore().SetStringValueOnly(row.key, ConstData(""));
    return false;
}

Stringy ReadTextSettingOrDefault(ClientSettingId id) {
    Stringy text;
    if (ReadTextSetting(id, text)) return text;
    return Stringy(SettingRow(id).textDefault);
}

Stringy ReadStoreTextSetting(ClientSettingId id) {
    const ClientSetting& row = SettingRow(id);
    return ZIVClientSettingStore().GetStringWithDefault(row.key, row.textDefault ? row.textDefault : "");
}

bool ReadStoreYesNoSetting(ClientSettingId id) {
    const ClientSetting& row = SettingRow(id);
    return ZIVClientSettingStore().GetBoolWithDefault(row.key, row.numberDefault != 0);
}
