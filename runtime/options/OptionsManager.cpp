#include "runtime/options/OptionsManager.h"

#include <algorithm>
#include <limits>

#include "foundation/bytes/AsciiNumeral.h"
#include "foundation/lifetime/ProcessWide.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/time/TimeObject.h"
#include "foundation/time/TimeZone.h"
#include "runtime/options/ClientSettings.h"
#include "runtime/logs/EMsg.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/files/FileWritingPath.h"
#include "runtime/configuration/SettingStores.h"
#include "runtime/configuration/SettingValueAccess.h"
#include "runtime/storage/StoragePath.h"
#include "runtime/options/PlatformSettings.h"
#include "runtime/threads/ClientCpuBudget.h"

namespace {

// The global options, plain keys of the global option section.
constexpr const char* cStoragePathOption = "StoragePath";
constexpr const char* cLibPathOption = "LibPath";
constexpr const char* cComputerIdOption = "ComputerId";
constexpr const char* cListenPortOption = "ListenPort";
constexpr const char* cRegCountOption = "RegCount";
constexpr const char* cReportSequenceNumberOption = "ReportSequenceNumber";
constexpr const char* cLastFullReportSequenceNumberOption = "LastFullReportSequenceNumber";
constexpr const char* cLastKnownClockShiftOption = "LastKnownClockShift";
constexpr const char* cLastRelaySelectTimeOption = "LastRelaySelectTime";
constexpr const char* cLastRelayVersionOption = "LastRelayVersion";
constexpr const char* cLastRegistrationServerVersionOption = "LastRegistrationServerVersion";
constexpr const char* cServerNameOption = "ServerName";
constexpr const char* cServerIdOption = "ServerId";
constexpr const char* cGatherManualOnlyOption = "GatherManualOnly";
constexpr const char* cGatherOnlyDuringUserPeriodOption = "GatherOnlyDuringUserPeriod";
constexpr const char* cGatherUserPeriodStartOption = "GatherUserPeriodStart";
constexpr const char* cGatherUserPeriodEndOption = "GatherUserPeriodEnd";
constexpr const char* cPostponedActionRemindIntervalOption = "PostponedActionRemindIntervalSeconds";
constexpr const char* cPostponedActionRemindTimeOption = "PostponedActionRemindTime";
constexpr const char* cLastActiveActionIdOption = "LastActiveActionId";
constexpr const char* cAttemptedRestartOption = "AttemptedRestart";
constexpr const char* cCarbonCopyPathOption = "CarbonCopyPath";
constexpr const char* cEncryptedCarbonCopyPathOption = "EncryptedCarbonCopyPath";
constexpr const char* cBootTimeOption = "BootTime";
constexpr const char* cActionPostponedBootTimeOption = "ActionPostponedBootTime";

constexpr uint32_t cDefaultReportSequenceNumber = 1;
// The user period runs from 06:00 to 22:00, in seconds of the day.
constexpr uint32_t cDefaultGatherUserPeriodStart = 21600;
constexpr uint32_t cDefaultGatherUserPeriodEnd = 79200;
constexpr uint32_t cDefaultPostponedActionRemindIntervalSeconds = 1800;
// Ports of 65535 and above are not taken from the store.
constexpr uint32_t cListenPortLimit = 65535;

// The support site's host is ours to choose; a name under ".invalid" can
// never resolve, so nothing is ever fetched from a third party by mistake.
constexpr const char* cTechSupportSiteUrl = "http://support.tavrel.invalid/cgi-bin/quellgather/zivsupport";

SubsectionStore& GlobalOptions() { return UnixPlatform::ZIVGlobalOptionStore(); }

int64_t SecondsFromInstant(const Instant& time) { return time.WholeSeconds(); }
// Stored seconds are the two's complement of a signed count. A count whose
// microseconds do not fit 64 signed bits (only a damaged or hand-edited file
// has one) saturates at the largest value of its sign.
int64_t MicrosecondsFromStoredSeconds(uint64_t stored) {
    int64_t microseconds = 0;
    if (!__builtin_mul_overflow(static_cast<int64_t>(stored), TimeInterval::cMicrosecondsPerSecond, &microseconds)) {
        return microseconds;
    }
    return static_cast<int64_t>(stored) < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}
Instant InstantFromSeconds(uint64_t seconds) { return Instant(MicrosecondsFromStoredSeconds(seconds)); }

// The option's text into text when it is present; text untouched otherwise.
bool ReadPresentString(const char* option, Stringy& text) {
    bool found = false;
    Stringy value = GlobalOptions().GetString(option, found);
    if (found) text = value;
    return found;
}

}  // namespace

// ---- life and refresh -----------------------------------------------------------

OptionsManager& OptionsManager::The() {
    static ProcessWide<OptionsManager> manager;
    return *manager;
}

OptionsManager::OptionsManager() {
    SetPriority(cPriorityIdle);
    RefreshRealtimeControls();
}

OptionsManager::~OptionsManager() { EMsg::DebugMessage("OptionsManager destructor"); }

void OptionsManager::RefreshRealtimeControls() {
    UnixPlatform::RefreshOptions();
    m_workIdle = ReadNumberSetting(ClientSettingId::ResourceWorkIdle);
    m_sleepIdle = ReadNumberSetting(ClientSettingId::ResourceSleepIdle);
    m_workLowest = ReadNumberSetting(ClientSettingId::ResourceWorkLowest);
    m_sleepLowest = ReadNumberSetting(ClientSettingId::ResourceSleepLowest);
    m_workNormal = ReadNumberSetting(ClientSettingId::ResourceWorkNormal);
    m_slowTrickleSleep = ReadNumberSetting(ClientSettingId::ResourceSlowTrickleSleep);
    m_sleepNormal = ReadNumberSetting(ClientSettingId::ResourceSleepNormal);
    m_interruptSeconds = ReadNumberSetting(ClientSettingId::ResourceInterruptSeconds);
    m_actionPercent = ReadNumberSetting(ClientSettingId::ResourceActionPercent);
    m_flushWorkingSetSeconds = ReadNumberSetting(ClientSettingId::ResourceFlushWorkingSetSeconds);
    m_useChangeWatcher = ReadYesNoSetting(ClientSettingId::ResourceUseChangeWatcher);

    ClientCpuBudget& budget = ClientCpuBudget::The();
    budget.SetLowPriorityWork(m_workIdle);
    budget.SetLowPrioritySleep(m_sleepIdle);
    budget.SetHighPriorityWork(m_workNormal);
    budget.SetHighPrioritySleep(m_sleepNormal);
}

bool OptionsManager::RefreshProxyText(ClientSettingId id, Stringy& cached) {
    Stringy text;
    if (ReadTextSetting(id, text)) {
        if (text == cached) return false;
        AccessLocker locker(m_proxyLock);
        cached = text;
        return true;
    }
    if (cached.IsEmpty()) return false;
    AccessLocker locker(m_proxyLock);
    cached = Stringy();
    return true;
}

bool OptionsManager::RefreshCommunicationControls() {
    bool changed = RefreshProxyText(ClientSettingId::CommProxyUser, m_proxyUser);
    changed = RefreshProxyText(ClientSettingId::CommProxyPass, m_proxyPass) || changed;
    changed = RefreshProxyText(ClientSettingId::CommProxyServer, m_proxyServer) || changed;

    const ClientSetting& portRow = SettingRow(ClientSettingId::CommProxyPort);
    uint32_t port = 0;
    if (GetSettingValueNumeric(portRow.key, port, portRow.minimum, portRow.maximum, portRow.numberDefault)) {
        if (port != m_proxyPort) {
            AccessLocker locker(m_proxyLock);
            m_proxyPort = static_cast<uint16_t>(port);
            return true;
        }
    } else if (m_proxyPort != 0) {
        AccessLocker locker(m_proxyLock);
        m_proxyPort = 0;
        changed = true;
    }
    return changed;
}

// ---- resource pacing ---------------------------------------------------------------

void OptionsManager::SetPriority(int level) { m_priority = UnixPlatform::SetTaskPriority(level); }

uint32_t OptionsManager::PriorityWork() const {
    if (m_priority == cPriorityLowest) return m_workLowest;
    if (m_priority == cPriorityNormal) return m_workNormal;
    return m_workIdle;
}

uint32_t OptionsManager::PrioritySleep() const {
    if (m_priority == cPriorityLowest) return m_sleepLowest;
    if (m_priority == cPriorityNormal) return m_sleepNormal;
    return m_sleepIdle;
}

// The product is taken in 32 bits; with the catalogue's limits (3600000 x 99)
// it cannot overflow.
uint32_t OptionsManager::GetActionWork() const { return std::max<uint32_t>(PriorityWork() * m_actionPercent / 100, 1); }

uint32_t OptionsManager::GetActionSleep() const { return PrioritySleep() * m_actionPercent / 100; }

bool OptionsManager::GetEnableSideLineOptimization() {
    std::call_once(m_sideLineOptimizationRead, [this] {
        m_sideLineOptimization = ReadYesNoSetting(ClientSettingId::ResourceEnableSideLineOptimization);
    });
    return m_sideLineOptimization;
}

// ---- proxy ----------------------------------------------------------------------------

Stringy OptionsManager::GetProxyUser() const {
    AccessLocker locker(m_proxyLock);
    return m_proxyUser;
}

Stringy OptionsManager::GetProxyPass() const {
    AccessLocker locker(m_proxyLock);
    return m_proxyPass;
}

Stringy OptionsManager::GetProxyServer() const {
    AccessLocker locker(m_proxyLock);
    return m_proxyServer;
}

uint16_t OptionsManager::GetProxyPort() const {
    AccessLocker locker(m_proxyLock);
    return m_proxyPort;
}

// ---- reports -------------------------------------------------------------------------

namespace {
FileLocation FullReportMarker() {
    return FileLocation(StoragePath::GetGlobalLocation(), StoragePath::cRESERVED_FILENAME_FULL_REPORT_NEEDED);
}
}  // namespace

bool OptionsManager::GetFullReportNeeded() const {
    if (!ReadYesNoSetting(ClientSettingId::ReportFullReportEnable)) return false;
    FileItem marker;
    return marker.TryToGet(FullReportMarker());
}

void OptionsManager::SetFullReportNeeded(bool needed) const {
    if (!ReadYesNoSetting(ClientSettingId::ReportFullReportEnable)) return;
    if (!needed) {
        FileUtilities::ForceNonexistence(FullReportMarker());
        return;
    }
    try {
        FileWritingPath marker(FullReportMarker(), FileWritingPath::OpenNewFileOrAsNewFile(), AdviceFileTypes::Miscellany());
    } catch (const FileIOError&) {
        // A marker that cannot be made only costs a full report later.
    }
}

OptionsManager::ReportEncryption OptionsManager::GetReportEncryption() const {
    Stringy text;
    if (!ReadTextSetting(ClientSettingId::ReportEncryption, text)) return ReportEncryptionNone;
    if (text.EqualIgnoringCase(Stringy("required"))) return ReportEncryptionRequired;
    if (text.EqualIgnoringCase(Stringy("optional"))) return ReportEncryptionOptional;
    return ReportEncryptionNone;
}

Stringy OptionsManager::GetReportEncoding(const char* fallback) const {
    Stringy text;
    if (ReadTextSetting(ClientSettingId::ReportEncoding, text)) return text;
    return Stringy(fallback);
}

// ---- settings the options manager writes ---------------------------------------------------

void OptionsManager::SetShutdownReason(const char* reason) const {
    SetSettingValueString(SettingKey(ClientSettingId::LastShutdownReason), reason);
}

void OptionsManager::SetRelevanceResetFailed(const char* content) const {
    Instant now = Instant::Now();
    SetSettingValueString(SettingKey(ClientSettingId::EngineFailureTime),
                          TimeToText(now, TimeZone::Local(now)).CString());
    SetSettingValueString(SettingKey(ClientSettingId::EngineFailureContent), content);
}

// ---- global options --------------------------------------------------------------------------

uint64_t OptionsManager::ComputerId() const { return GlobalOptions().GetUInt64WithDefault(cComputerIdOption, 0, false); }

void OptionsManager::SetComputerId(uint64_t id) const {
    GlobalOptions().SetUInt64(cComputerIdOption, id);
    EMsg::DebugMessage("Computer ID", MakeAsciiDecimalNumeral64(id).CString());
}

uint16_t OptionsManager::ListenPort() {
    if (m_listenPort != cDefaultListenPort) return m_listenPort;
    uint32_t port = GlobalOptions().GetUInt32WithDefault(cListenPortOption, cDefaultListenPort);
    if (port < cListenPortLimit) m_listenPort = static_cast<uint16_t>(port);
    return m_listenPort;
}

void OptionsManager::SetListenPort(uint16_t port, const Stringy& adapterText) {
    m_listenPort = port;
    m_wolAdapterText = adapterText;
    GlobalOptions().SetUInt32(cListenPortOption, port);
}

uint32_t OptionsManager::GetRegistrationCount() const { return GlobalOptions().GetUInt32WithDefault(cRegCountOption, 0); }

void OptionsManager::SetRegistrationCount(uint32_t count) const {
    if (GlobalOptions().SetUInt32(cRegCountOption, count)) GlobalOptions().Flush(cRegCountOption);
}

uint32_t OptionsManager::GetReportSequenceNumber() const {
    return GlobalOptions().GetUInt32WithDefault(cReportSequenceNumberOption, cDefaultReportSequenceNumber);
}

void OptionsManager::SetReportSequenceNumber(uint32_t number) const {
    if (GlobalOptions().SetUInt32(cReportSequenceNumberOption, number)) GlobalOptions().Flush(cReportSequenceNumberOption);
}

uint32_t OptionsManager::GetLastFullReportSequenceNumber() const {
    return GlobalOptions().GetUInt32WithDefault(cLastFullReportSequenceNumberOption, cDefaultReportSequenceNumber);
}

void OptionsManager::SetLastFullReportSequenceNumber(uint32_t number) const {
    if (GlobalOptions().SetUInt32(cLastFullReportSequenceNumberOption, number)) {
        GlobalOptions().Flush(cLastFullReportSequenceNumberOption);
    }
}

// The shift is kept as its 64-bit two's complement, so negative steps survive
// the unsigned option.
TimeInterval OptionsManager::GetLastKnownClockShift() const {
    uint64_t stored = GlobalOptions().GetUInt64WithDefault(cLastKnownClockShiftOption, 0, false);
    return TimeInterval(MicrosecondsFromStoredSeconds(stored));
}

void OptionsManager::SetLastKnownClockShift(TimeInterval shift) const {
    GlobalOptions().SetUInt64(cLastKnownClockShiftOption, static_cast<uint64_t>(shift.WholeSeconds()));
}

bool OptionsManager::GetLastRelaySelectTime(Instant& time) const {
    bool found = false;
    uint64_t seconds = GlobalOptions().GetUInt64(cLastRelaySelectTimeOption, found, false);
    if (!found) return false;
    time = InstantFromSeconds(seconds);
    return true;
}

void OptionsManager::SetLastRelaySelectTime(const Instant& time) const {
    GlobalOptions().SetUInt64(cLastRelaySelectTimeOption, static_cast<uint64_t>(SecondsFromInstant(time)));
}

Stringy OptionsManager::GetRelayVersionString() const {
    return GlobalOptions().GetStringWithDefault(cLastRelayVersionOption, "");
}

void OptionsManager::SetLastRelayVersionString(const Stringy& version) const {
    GlobalOptions().SetString(cLastRelayVersionOption, version.AsConstData());
}

Stringy OptionsManager::GetRegistrationServerVersionString() const {
    return GlobalOptions().GetStringWithDefault(cLastRegistrationServerVersionOption, "");
}

void OptionsManager::SetRegistrationServerVersionString(const Stringy& version) const {
    GlobalOptions().SetString(cLastRegistrationServerVersionOption, version.AsConstData());
}

Stringy OptionsManager::GetServerName() const { return GlobalOptions().GetStringWithDefault(cServerNameOption, ""); }

void OptionsManager::SetServerName(const Stringy& name) const {
    GlobalOptions().SetString(cServerNameOption, name.AsConstData());
}

uint32_t OptionsManager::GetServerId() const { return GlobalOptions().GetUInt32WithDefault(cServerIdOption, 0); }

void OptionsManager::SetServerId(uint32_t id) const { GlobalOptions().SetUInt32(cServerIdOption, id); }

bool OptionsManager::GatherManualOnly() const { return GlobalOptions().GetBoolWithDefault(cGatherManualOnlyOption, false); }

void OptionsManager::SetGatherManualOnly(bool manualOnly) const {
    GlobalOptions().SetBool(cGatherManualOnlyOption, manualOnly);
}

bool OptionsManager::GatherOnlyDuringUserPeriod() const {
    return GlobalOptions().GetBoolWithDefault(cGatherOnlyDuringUserPeriodOption, false);
}

uint32_t OptionsManager::GatherUserPeriodStart() const {
    return GlobalOptions().GetUInt32WithDefault(cGatherUserPeriodStartOption, cDefaultGatherUserPeriodStart);
}

uint32_t OptionsManager::GatherUserPeriodEnd() const {
    return GlobalOptions().GetUInt32WithDefault(cGatherUserPeriodEndOption, cDefaultGatherUserPeriodEnd);
}

int32_t OptionsManager::GetPostponedActionRemindIntervalSeconds() const {
    return static_cast<int32_t>(GlobalOptions().GetUInt32WithDefault(cPostponedActionRemindIntervalOption,
                                                                    cDefaultPostponedActionRemindIntervalSeconds));
}

void OptionsManager::SetPostponedActionRemindIntervalSeconds(int32_t seconds) const {
    GlobalOptions().SetUInt32(cPostponedActionRemindIntervalOption, static_cast<uint32_t>(seconds));
}

bool OptionsManager::GetPostponedActionRemindTime(Instant& time) const {
    bool found = false;
    uint64_t seconds = GlobalOptions().GetUInt64(cPostponedActionRemindTimeOption, found, false);
    if (!found) return false;
    time = InstantFromSeconds(seconds);
    return true;
}

void OptionsManager::SetPostponedActionRemindTime(const Instant& time) const {
    GlobalOptions().SetUInt64(cPostponedActionRemindTimeOption, static_cast<uint64_t>(SecondsFromInstant(time)));
}

uint64_t OptionsManager::GetActiveActionId() const {
    return GlobalOptions().GetUInt64WithDefault(cLastActiveActionIdOption, 0, false);
}

void OptionsManager::SetActiveActionId(uint64_t id) const { GlobalOptions().SetUInt64(cLastActiveActionIdOption, id); }

bool OptionsManager::GetRestartAttempted() const { return GlobalOptions().GetBoolWithDefault(cAttemptedRestartOption, false); }

void OptionsManager::SetRestartAttempted(bool attempted) const {
    GlobalOptions().SetUInt32(cAttemptedRestartOption, attempted ? 1 : 0);
}

FileLocation OptionsManager::GetCarbonCopyLocation() const {
    return GlobalOptions().GetFileLocationWithDefault(cCarbonCopyPathOption, FileLocation());
}

FileLocation OptionsManager::GetEncryptedCarbonCopyPath() const {
    return GlobalOptions().GetFileLocationWithDefault(cEncryptedCarbonCopyPathOption, FileLocation());
}

bool OptionsManager::GetBootTime(Stringy& text) const { return ReadPresentString(cBootTimeOption, text); }

void OptionsManager::SetBootTime(const char* text) const { GlobalOptions().SetString(cBootTimeOption, ConstData(text)); }

bool OptionsManager::GetActionPostponedBootTime(Stringy& text) const {
    return ReadPresentString(cActionPostponedBootTimeOption, text);
}

void OptionsManager::SetActionPostponedBootTime(const char* text) const {
    GlobalOptions().SetString(cActionPostponedBootTimeOption, ConstData(text));
}

// ---- locations ------------------------------------------------------------------------------------

const FileLocation& OptionsManager::StorageLocation() {
    std::call_once(m_storageLocationRead, [this] {
        m_storageLocation =
            GlobalOptions().GetFileLocationWithDefault(cStoragePathOption, UnixPlatform::GetDefaultStorageLocation());
    });
    return m_storageLocation;
}

const FileLocation& OptionsManager::LibLocation() {
    std::call_once(m_libLocationRead, [this] {
        m_libLocation = GlobalOptions().GetFileLocationWithDefault(cLibPathOption, UnixPlatform::GetDefaultLibLocation());
    });
    return m_libLocation;
}

FileLocation OptionsManager::GetRevocationLocation() const {
    return FileLocation(StoragePath::GetGlobalLocation(), StoragePath::cRESERVED_FILENAME_REVOCATIONSTORE);
}

bool OptionsManager::SetActionMasthead(const FileLocation& file) const {
    // The masthead is read into memory whole; a file of 4 GiB or more could
    // not be.
    constexpr uint64_t cMastheadLengthLimit = uint64_t(1) << 32;
    try {
        FileItem item;
        if (!item.TryToGet(file)) return false;
        uint64_t length = item.Length();
        if (length < 1 || length >= cMastheadLengthLimit) return false;
        // The platform copies beside the masthead and renames, so a reader
        // never sees half a masthead.
        return UnixPlatform::SetActionMasthead(file);
    } catch (const DebuggableException&) {
        return false;
    }
}

ConstData OptionsManager::GetTechSupportSite() { return ConstData(cTechSupportSiteUrl); }
