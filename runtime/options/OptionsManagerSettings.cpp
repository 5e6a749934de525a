// The options manager's one-line getters over the client-settings catalogue:
// each reads its row on every call.
#include <algorithm>

#include "runtime/options/ClientSettings.h"
#include "runtime/options/OptionsManager.h"

namespace {

using Id = ClientSettingId;

uint32_t Number(Id id) { return ReadNumberSetting(id); }
bool YesNo(Id id) { return ReadYesNoSetting(id); }
// The value, or the empty text when absent or too long.
Stringy TextOrEmpty(Id id) {
    Stringy text;
    ReadTextSetting(id, text);
    return text;
}

}  // namespace

bool OptionsManager::GetQuietEnable() const { return YesNo(Id::ResourceQuietEnable); }
Stringy OptionsManager::GetQuietStartTime() const { return TextOrEmpty(Id::ResourceQuietStartTime); }
uint32_t OptionsManager::GetQuietSeconds() const { return Number(Id::ResourceQuietSeconds); }

bool OptionsManager::ListenEnable() const { return YesNo(Id::CommListenEnable); }
bool OptionsManager::GetWolForwardingEnabled() const { return YesNo(Id::CommWakeOnLanForwardingEnable); }
bool OptionsManager::GetWolDebugLogging() const { return YesNo(Id::CommWakeOnLanForwardingDebugLogging); }
uint32_t OptionsManager::GetWolForwardingRate() const { return Number(Id::CommWakeOnLanForwardingPacketsPerSecond); }
Stringy OptionsManager::GetWolSubnetOverride() const { return TextOrEmpty(Id::CommWakeOnLanSubnetCidrOverride); }
Stringy OptionsManager::GetWolForwardingPassword() const { return TextOrEmpty(Id::CommWakeOnLanForwardingSubnetPassword); }
bool OptionsManager::GetCommandPollEnable() const { return YesNo(Id::CommCommandPollEnable); }
uint32_t OptionsManager::GetCommandPollIntervalSeconds() const { return Number(Id::CommCommandPollIntervalSeconds); }
void OptionsManager::GetCertFile(Stringy& file) const { file = TextOrEmpty(Id::CommTunnelCertificate); }
uint32_t OptionsManager::GetRedirectionSourcePort() const { return Number(Id::CommTunnelRedirectionPort); }
uint32_t OptionsManager::GetRedirectionDestPort() const { return Number(Id::CommTunnelRedirectionDestinationPort); }
bool OptionsManager::GetSkipInternetActiveTest() const { return YesNo(Id::CommSkipInternetActiveTest); }

uint32_t OptionsManager::GetRegistrationIntervalSeconds() const { return Number(Id::RegisterIntervalSeconds); }
uint32_t OptionsManager::GetRegisterAttemptCount() const { return Number(Id::RegisterAttemptCount); }
uint32_t OptionsManager::GetMinRegisterAttemptDelaySeconds() const { return Number(Id::RegisterAttemptMinDelaySeconds); }
uint32_t OptionsManager::GetMaxRegisterAttemptDelaySeconds() const {
    uint32_t longest = Number(Id::RegisterAttemptMaxDelaySeconds);
    return std::max(longest, GetMinRegisterAttemptDelaySeconds());
}
uint32_t OptionsManager::GetAutomaticRoutesToTryBeforeFailover() const {
    return Number(Id::RegisterAutomaticRoutesToTryBeforeFailover);
}
void OptionsManager::GetAffiliationSeekList(Stringy& list) const { list = ReadStoreTextSetting(Id::RegisterAffiliationSeekList); }
bool OptionsManager::RegisterWith51Relays() const { return YesNo(Id::RegisterWith51Relays); }
uint32_t OptionsManager::GetRelaySelectIntervalSeconds() const { return Number(Id::RelaySelectIntervalSeconds); }
uint32_t OptionsManager::GetRelaySelectMinRetryIntervalSeconds() const {
    return Number(Id::RelaySelectMinRetryIntervalSeconds);
}
uint32_t OptionsManager::GetRelaySelectMaxRetryIntervalSeconds() const {
    return Number(Id::RelaySelectMaxRetryIntervalSeconds);
}
// The catalogue's maximum of 255 keeps both in eight bits.
uint8_t OptionsManager::GetRelaySelectMaximumTTLToPing() const {
    return static_cast<uint8_t>(Number(Id::RelaySelectMaximumTTLToPing));
}
uint8_t OptionsManager::GetRelaySelectManualMaximumTTLToPing() const {
    return static_cast<uint8_t>(Number(Id::RelaySelectManualMaximumTTLToPing));
}
uint32_t OptionsManager::GetRelaySelectPingDelayMicroSeconds() const { return Number(Id::RelaySelectPingDelayMicroSeconds); }
uint32_t OptionsManager::GetRelaySelectGatherInhibitSeconds() const { return Number(Id::RelaySelectGatherInhibitSeconds); }
uint32_t OptionsManager::GetResistFailureIntervalSeconds() const {
    return Number(Id::RelaySelectResistFailureIntervalSeconds);
}
bool OptionsManager::GetRelayEnableAutomaticSelect() const { return YesNo(Id::RelayEnableAutomaticSelection); }
bool OptionsManager::GetRelaySelectPingMinimalRepetitionCounts() const {
    return YesNo(Id::RelayPingMinimalRepetitionCounts);
}
bool OptionsManager::GetRelaySelectAutomatic() const { return YesNo(Id::RelaySelectAutomatic); }

uint32_t OptionsManager::GetDownloadRetryMinutes() const { return Number(Id::DownloadRetryMinutes); }
uint32_t OptionsManager::GetDownloadRetryLimit() const { return Number(Id::DownloadRetryLimit); }
uint32_t OptionsManager::GetDownloadChannelThreshold() const { return Number(Id::DownloadChannelThreshold); }
bool OptionsManager::GetDynamicThrottleEnabled() const { return YesNo(Id::DownloadDynamicThrottleEnabled); }
uint32_t OptionsManager::GetDynamicThrottleMaxBytesPerSecond() const {
    return Number(Id::DownloadDynamicThrottleMaxBytesPerSecond);
}
uint32_t OptionsManager::GetDynamicThrottleMinBytesPerSecond() const {
    return Number(Id::DownloadDynamicThrottleMinBytesPerSecond);
}
uint32_t OptionsManager::GetDynamicThrottlePercentage() const { return Number(Id::DownloadDynamicThrottlePercentage); }
uint32_t OptionsManager::GetDownloadLimitBytesPerSecond() const { return Number(Id::DownloadLimitBytesPerSecond); }
Stringy OptionsManager::GetThrottleGroup() const {
    Stringy group;
    bool exists = false;
    if (ReadTextSetting(Id::DownloadThrottleGroup, group, &exists)) return group;
    if (exists) return Stringy();
    return Stringy(static_cast<unsigned long long>(ComputerId()));
}
uint32_t OptionsManager::GetDownloadInactivityTimeout() const { return Number(Id::DownloadInactivityTimeout); }
uint32_t OptionsManager::GetUtilitiesCacheLimitMB() const { return Number(Id::DownloadUtilitiesCacheLimitMB); }
uint32_t OptionsManager::GetDownloadsCacheLimitMB() const { return Number(Id::DownloadDownloadsCacheLimitMB); }
bool OptionsManager::GetDownloadDirect() const { return YesNo(Id::DownloadDirect); }
bool OptionsManager::GetDownloadDirectOnFail() const { return YesNo(Id::DownloadDirectOnFail); }
bool OptionsManager::DownloadMirrorBypass() const { return YesNo(Id::DownloadMirrorBypass); }

uint32_t OptionsManager::MinimumReportInterval() const { return Number(Id::ReportMinimumInterval); }
uint32_t OptionsManager::MinimumAnalysisInterval() const { return Number(Id::ReportMinimumAnalysisInterval); }

uint32_t OptionsManager::GetRestartTimeoutMinutes() const {
    uint32_t minutes = Number(Id::ActionForceShutdownAbandonMinutes);
    return minutes == 0 ? cSettingMax32 : minutes;
}
bool OptionsManager::GetSkipVoluntaryOnForceShutdown() const { return YesNo(Id::ActionSkipVoluntaryOnForceShutdown); }
bool OptionsManager::GetActionLocale(Stringy& locale) const {
    Stringy text;
    bool exists = false;
    if (ReadTextSetting(Id::ActionLocale, text, &exists)) {
        locale = text;
        return true;
    }
    if (!exists) return false;
    locale = Stringy();
    return true;
}
bool OptionsManager::GetActionLocaleEnable() const { return YesNo(Id::ActionLocaleEnable); }

uint32_t OptionsManager::GetLogDays() const { return Number(Id::LogDays); }
uint32_t OptionsManager::GetLogMaxSize() const { return Number(Id::LogMaxSize); }
