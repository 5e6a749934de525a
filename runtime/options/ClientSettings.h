// The catalogue of the agent's client settings: every setting the agent reads
// or writes in the client setting store, with its kind, limits, default and
// whether a bad value is corrected in the file. Getters of the options
// manager and the other readers take their key, limits and default from here
// and nowhere else. The table is constant; the readers below may be called
// from any thread (the configuration layer serialises them).
//
// Reading rules, by kind:
//   Number: GetSettingValueNumeric with the row's minimum, maximum and
//     default; a value out of range or not a decimal number is corrected and
//     the corrected text written back (value only, the effective date stays).
//   YesNo: GetSettingValueBoolean with the default; a stored 5 reads yes and 1
//     is written back; a word reads as the default, which is written back.
//   Text: GetSettingValueString into a buffer of maximum + 2 bytes; a longer
//     value counts as absent, and rows with write-back are then rewritten as
//     the empty text.
//   StoreText, StoreYesNo: the client store's own conversion, no write-back.
//   Written: written by the agent, read by no code.
//   ConfigurationText, ConfigurationNumber: typed configuration values of
//     the product word, area and name that make up the key (no write-back).
//   RelaySide: a relay's own setting that the agent only reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/strings/Stringy.h"

enum class ClientSettingKind : uint8_t {
    Number,
    YesNo,
    Text,
    StoreText,
    StoreYesNo,
    Written,
    ConfigurationText,
    ConfigurationNumber,
    RelaySide,
};

// One enumerator per row of cClientSettings, in the same order.
enum class ClientSettingId : uint16_t {
    ResourceWorkIdle,
    ResourceSleepIdle,
    ResourceWorkLowest,
    ResourceSleepLowest,
    ResourceWorkNormal,
    ResourceSlowTrickleSleep,
    ResourceSleepNormal,
    ResourceInterruptSeconds,
    ResourceActionPercent,
    ResourceFlushWorkingSetSeconds,
    ResourceUseChangeWatcher,
    ResourceEnableSideLineOptimization,
    ResourceQuietEnable,
    ResourceQuietStartTime,
    ResourceQuietSeconds,
    ResourceEnableMiniDump,
    ResourceTrackingFile,
    ResourceTrackingCount,
    ResourceTrackingCycleSeconds,

    CommProxyUser,
    CommProxyPass,
    CommProxyServer,
    CommProxyPort,
    CommListenEnable,
    CommWakeOnLanForwardingEnable,
    CommWakeOnLanForwardingDebugLogging,
    CommWakeOnLanForwardingPacketsPerSecond,
    CommWakeOnLanSubnetCidrOverride,
    CommWakeOnLanForwardingSubnetPassword,
    CommCommandPollEnable,
    CommCommandPollIntervalSeconds,
    CommTunnelCertificate,
    CommTunnelRedirectionPort,
    CommTunnelRedirectionDestinationPort,
    CommSkipInternetActiveTest,
    CommConnectedToZIVNetwork,
    CommEnableConnectionTriggers,

    RegisterIntervalSeconds,
    RegisterAttemptCount,
    RegisterAttemptMinDelaySeconds,
    RegisterAttemptMaxDelaySeconds,
    RegisterAutomaticRoutesToTryBeforeFailover,
    RegisterAffiliationSeekList,
    RegisterWith51Relays,
    RelaySelectIntervalSeconds,
    RelaySelectMinRetryIntervalSeconds,
    RelaySelectMaxRetryIntervalSeconds,
    RelaySelectMaximumTTLToPing,
    RelaySelectManualMaximumTTLToPing,
    RelaySelectPingDelayMicroSeconds,
    RelaySelectGatherInhibitSeconds,
    RelaySelectResistFailureIntervalSeconds,
    RelaySelectTertiaryRelayList,
    RelaySelectFailoverRelay,
    RelayEnableAutomaticSelection,
    RelayPingMinimalRepetitionCounts,
    RelaySelectAutomatic,
    RelayServer1,
    RelayServer2,
    RelayControlServer1,
    RelayControlServer2,
    RelayControlRootServer,
    PathToGatherRelayCGI,
    PathToRegistrationRelayCGI,
    PathToReportRelayCGI,
    PathToDownloadRelayUrl,
    RelayIsDescendantExpirationAge,

    DownloadRetryMinutes,
    DownloadRetryLimit,
    DownloadChannelThreshold,
    DownloadDynamicThrottleEnabled,
    DownloadDynamicThrottleMaxBytesPerSecond,
    DownloadDynamicThrottleMinBytesPerSecond,
    DownloadDynamicThrottlePercentage,
    DownloadLimitBytesPerSecond,
    DownloadThrottleGroup,
    DownloadInactivityTimeout,
    DownloadUtilitiesCacheLimitMB,
    DownloadDownloadsCacheLimitMB,
    DownloadDirect,
    DownloadDirectOnFail,
    DownloadMirrorBypass,

    ReportMinimumInterval,
    ReportMinimumAnalysisInterval,
    ReportFullReportEnable,
    ReportEncryption,
    ReportEncoding,

    ActionForceShutdownAbandonMinutes,
    ActionSkipVoluntaryOnForceShutdown,
    ActionLocale,
    ActionLocaleEnable,
    ActionRPMConflictExists,
    ActionUIArg,
    ActionHistoryDisplayDaysUser,
    ActionHistoryDisplayDaysTech,
    ActionHistoryModeUser,
    ActionHistoryModeTech,
    ActionTrayMode,
    ActionBalloonMode,
    ActionUIAllowSnooze,
    ActionUIAlwaysTopmost,
    ActionDisplaySingleActionSummary,
    ActionUIEnableMode,
    ActionUIMissingHoldMode,
    LockState,

    LogDays,
    LogMaxSize,
    EMsgDetail,
    EMsgMaxSize,
    EMsgFile,
    LastShutdownReason,
    EngineFailureTime,
    EngineFailureContent,
    CryptographyFipsMode,
    JobThreadDebugOutPath,

    UsageEnableAppUsage,
    UsageEnableAppUsageSummary,
    UsageEnableAppUsageSummaryApps,

    UploadParentURL,
    UploadChunkSize,
    UploadThrottleKBPS,
    UploadCleanupHours,
    UploadBufferDirectory,
    ArchiveSendAll,
    ArchiveMaxArchiveSize,
    ArchiveIntervalSeconds,
    ArchiveOperatingMode,
    ArchiveLastArchive,
    ArchiveLastIntervalNumber,

    Count
};

struct ClientSetting {
    ClientSettingId id;
    const char* key;
    ClientSettingKind kind;
    // Numbers: the limits. Texts: maximum is the longest usable value in
    // characters (0: any length); minimum is unused.
    uint32_t minimum;
    uint32_t maximum;
    // Numbers and yes/no (1 yes, 0 no); also the configuration numbers.
    uint32_t numberDefault;
    // Texts: the default, or null when the setting has none (absent).
    const char* textDefault;
    // A bad value is corrected in the file (numbers, yes/no) or an over-long
    // one reset to the empty text (texts so marked).
    bool writeBack;
    // The value is a credential: it never reaches a log or the event-message
    // file.
    bool secret;
};

// The full unsigned 32-bit range.
constexpr uint32_t cSettingMax32 = 4294967295u;
// The usual text limit: a 1024-byte buffer leaves 1022 usable characters.
constexpr uint32_t cSettingTextLength = 1022;

// The prefix of the archive manager's file-set settings; the file-set name follows.
constexpr const char* cArchiveFileSetSettingPrefix = "_ZIVClient_ArchiveManager_FileSet-";

// The catalogue, one row per ClientSettingId in the same order.
extern const ClientSetting cClientSettings[];
constexpr size_t cClientSettingCount = static_cast<size_t>(ClientSettingId::Count);

inline const ClientSetting& SettingRow(ClientSettingId id) { return cClientSettings[static_cast<size_t>(id)]; }
inline const char* SettingKey(ClientSettingId id) { return SettingRow(id).key; }

// The row of a key (exact byte comparison), or null when the key is not catalogued.
const ClientSetting* FindClientSetting(const char* key);

// ---- readers ----------------------------------------------------------------
// None throws for want of a value; the configuration layer's exceptions (an
// unreadable effective date) pass through.

// A Number or YesNo row read with its limits and default; corrected values
// are written back. For YesNo rows the result is 0 or 1.
uint32_t ReadNumberSetting(ClientSettingId id);
bool ReadYesNoSetting(ClientSettingId id);

// A Text row: true and the value when the setting has a usable value (at most
// the row's maximum characters). Otherwise false and text untouched; a row
// with write-back whose stored value is too long is rewritten as the empty
// text first. exists, when given, tells whether the setting had a value at
// all (usable or too long).
bool ReadTextSetting(ClientSettingId id, Stringy& text, bool* exists = nullptr);
// The value, or the row's default (the empty text when it has none).
Stringy ReadTextSettingOrDefault(ClientSettingId id);

// StoreText / StoreYesNo rows: the client store's own reading with the row's
// default; nothing is written.
Stringy ReadStoreTextSetting(ClientSettingId id);
bool ReadStoreYesNoSetting(ClientSettingId id);
