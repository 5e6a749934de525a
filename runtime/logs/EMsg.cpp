#include "runtime/logs/EMsg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "foundation/errors/DebuggableException.h"
#include "foundation/languages/ManyVersionToText.h"
#include "foundation/lifetime/ProcessWide.h"
#include "foundation/strings/ClientVersion.h"
#include "foundation/strings/PathParts.h"
#include "foundation/time/TimeObject.h"
#include "foundation/time/TimeZone.h"
#include "runtime/files/FileDescriptor.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/configuration/SettingValueAccess.h"
#include "runtime/logs/NeutralizedLogText.h"

namespace {

// The event levels that more than one event shares.
constexpr uint32_t cLevelStartUp = 1;
constexpr uint32_t cLevelMasthead = 2;
constexpr uint32_t cLevelState = 3;
constexpr uint32_t cLevelRelaySelect = 4;
constexpr uint32_t cLevelReporting = 5;
constexpr uint32_t cLevelGathering = 9;
constexpr uint32_t cLevelDebug = EMsg::cUDPMessageLevel;
constexpr uint32_t cLevelEvaluationResume = 20;
constexpr uint32_t cLevelConnection = 100;
constexpr uint32_t cLevelVerbose = 1000;
constexpr uint32_t cLevelFileTime = 2000;

// The three settings of the event-message file (key, minimum, maximum,
// default), read in SetLogDetail and nowhere else.
struct NumericSetting {
    const char* name;
    uint32_t minimum;
    uint32_t maximum;
    uint32_t fallback;
};
constexpr NumericSetting cDetailSetting = {"_ZIVClient_EMsg_Detail", 0, 4294967295u, 0};
constexpr NumericSetting cMaxSizeSetting = {"_ZIVClient_EMsg_MaxSize", 0, 1073741824u,
                                                             EMsg::cDefaultMaxSize};
constexpr const char* cFileSettingName = "_ZIVClient_EMsg_File";
// The file name is read into this many bytes, NUL included, so at most 1022
// characters are taken.
constexpr uint32_t cFileSettingBufferSize = 1024;

// Changed by the main thread, read by every thread that writes an event.
std::atomic<uint32_t> gDetail{0};
std::atomic<uint32_t> gMaxSize{EMsg::cDefaultMaxSize};
std::mutex gFileNameLock;
Stringy gFileName;  // guarded by gFileNameLock

Stringy CurrentFileName() {
    std::lock_guard<std::mutex> guard(gFileNameLock);
    return gFileName;
}

const char* OrEmpty(const char* text) { return text ? text : ""; }

const char* OrStandIn(const char* text, const char* standIn) { return text && *text ? text : standIn; }

// Whether users other than this one (and root) may change the directory that
// holds the file: it is group- or world-writable, or someone else owns it.
// Such a user could put a link or a FIFO at the file's name. An unreadable
// directory counts as such.
bool InDirectoryOthersMayWrite(const char* path) {
    std::string directory = SplitAtLastSlash(path).DirectoryToOpen();
    struct stat status;
    if (FileSystemCalls::The().Stat(directory.c_str(), &status) != 0) return true;
    if (status.st_mode & (S_IWGRP | S_IWOTH)) return true;
    return status.st_uid != 0 && status.st_uid != geteuid();
}

// "name (argument)".
std::string Named(const char* name, const char* argument) {
    return std::string(name) + " (" + OrEmpty(argument) + ")";
}

std::string Decimal(uint64_t value) { return std::to_string(value); }

}  // namespace

void EMsg::SetLogDetail() {
    // The trace must never stop the agent: a setting that cannot be read
    // leaves what it would have set as it was.
    try {
        uint32_t detail = cDetailSetting.fallback;
        bool read = GetSettingValueNumeric(cDetailSetting.name, detail, cDetailSetting.minimum,
                                           cDetailSetting.maximum, cDetailSetting.fallback);
        gDetail = detail;
        if (!read || detail == 0) return;

        uint32_t maxSize = cMaxSizeSetting.fallback;
        GetSettingValueNumeric(cMaxSizeSetting.name, maxSize, cMaxSizeSetting.minimum, cMaxSizeSetting.maximum,
                               cMaxSizeSetting.fallback);
        gMaxSize = maxSize;

        char fileName[cFileSettingBufferSize];
        bool found = false;
        if (!GetSettingValueString(cFileSettingName, fileName, cFileSettingBufferSize, found)) return;
        std::lock_guard<std::mutex> guard(gFileNameLock);
        if (std::strcmp(gFileName.CString(), fileName) != 0) gFileName = fileName;
    } catch (const DebuggableException&) {
        // A setting that cannot be read leaves the trace as it was (above).
    }
}

uint32_t EMsg::GetLogDetail() { return gDetail.load(); }

bool EMsg::GetUDPMessagesEnabled() { return gDetail.load() >= cUDPMessageLevel; }

bool EMsg::IsOn(uint32_t level) {
    uint32_t detail = gDetail.load();
    return detail != 0 && detail >= level;
}

void EMsg::Write(uint32_t level, ConstData text) {
    if (!IsOn(level)) return;
    Stringy fileName = CurrentFileName();
    if (fileName.IsEmpty()) return;
    FileSystemCalls& calls = FileSystemCalls::The();
    struct stat status;
    if (calls.Stat(fileName.CString(), &status) == 0 && static_cast<uint64_t>(status.st_size) >= gMaxSize.load()) {
        return;
    }

    Instant now = Instant::Now();
    std::string line = TimeToText(TimeObject(now, TimeZone::Local(now))).String();
    line += ": ";
    // Texts from outside (relay addresses and names) stay on this line.
    Stringy safe = NeutralizedLogText(text);
    line.append(safe.CString(), safe.GetLength());
    line += '\n';

    int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY;
    // Never through a link another user planted, and never stuck on a FIFO.
    if (InDirectoryOthersMayWrite(fileName.CString())) flags |= O_NOFOLLOW | O_NONBLOCK;
    constexpr mode_t cNewFileMode = 0666;  // less the file-creation mask
    FileDescriptor fd(calls.Open(fileName.CString(), flags, cNewFileMode));
    if (!fd.IsOpen()) return;
    // One write per line: with O_APPEND each lands whole at the end.
    ssize_t written = calls.Write(fd.Get(), line.data(), line.size());
    (void)written;  // a line that cannot be written is dropped
}

// Fixed texts.

void EMsg::Starting() { Write(cLevelStartUp, cClientStartingText); }

void EMsg::MinimumSystemRequirements() {
    Write(cLevelStartUp, "Tavrel will not run on versions of Windows NT before 4.0.");
}

void EMsg::HasRequiredPermissions() {
    Write(cLevelStartUp, "Tavrel needs a minimal set of access privileges to operate.");
}

void EMsg::MissingEngine() { Write(cLevelStartUp, "A Tavrel component (Engine.dll) is missing."); }

void EMsg::IncompatibleEngine() { Write(cLevelStartUp, "A Tavrel component (Engine.dll) is incompatible or damaged."); }

void EMsg::StorageCreationError() { Write(cLevelStartUp, "Cannot create local working directory."); }

void EMsg::SetStateRunning() { Write(cLevelState, "Running"); }

void EMsg::Pausing() { Write(cLevelState, "Pausing"); }

void EMsg::Resuming() { Write(cLevelState, "Resuming"); }

void EMsg::Unregistered() { Write(cLevelReporting, "Running Unregistered"); }

void EMsg::EvaluationResumeNoSite() {
    Write(cLevelEvaluationResume,
          "Evaluation resuming, Saved site not found or changed, resuming at start of site loop");
}

void EMsg::EvaluationResumeNoFile() {
    Write(cLevelEvaluationResume,
          "Evaluation resuming, Saved file not found or changed, resuming at start of file loop");
}

void EMsg::ResetResumeState() { Write(cLevelEvaluationResume, "Evaluation resume state reset"); }

void EMsg::ConnectionEvent() { Write(cLevelConnection, "Client detected possible network connection event."); }

// The function's own name.

void EMsg::FailedToLoadActionSite() { Write(cLevelStartUp, "FailedToLoadActionSite"); }
void EMsg::UnexpectedEvaluationException() { Write(cLevelStartUp, "UnexpectedEvaluationException"); }
void EMsg::DiskFullError() { Write(cLevelStartUp, "DiskFullError"); }
void EMsg::FilePermissionError() { Write(cLevelStartUp, "FilePermissionError"); }
void EMsg::UnexpectedError() { Write(cLevelStartUp, "UnexpectedError"); }
void EMsg::MissingRegistrationUrl() { Write(cLevelStartUp, "MissingRegistrationUrl"); }
void EMsg::MastheadLoadFailure() { Write(cLevelMasthead, "MastheadLoadFailure"); }
void EMsg::MastheadIncompatible() { Write(cLevelMasthead, "MastheadIncompatible"); }
void EMsg::MastheadBadAssert() { Write(cLevelMasthead, "MastheadBadAssert"); }
void EMsg::MastheadInvalidSignature() { Write(cLevelMasthead, "MastheadInvalidSignature"); }
void EMsg::MastheadNotRelevant() { Write(cLevelMasthead, "MastheadNotRelevant"); }
void EMsg::FormatError() { Write(cLevelMasthead, "FormatError"); }
void EMsg::FileIOError() { Write(cLevelMasthead, "FileIOError"); }
void EMsg::ReplaceMastheadFailed() { Write(cLevelMasthead, "ReplaceMastheadFailed"); }
void EMsg::RegistrationFailed() { Write(cLevelReporting, "RegistrationFailed"); }

// A name and one argument.

void EMsg::ErrorLoadingInspector(const char* libraryName) {
    if (!IsOn(cLevelStartUp)) return;
    Write(cLevelStartUp, Named("ErrorLoadingInspector", libraryName));
}

void EMsg::IncompatibleInspector(const char* libraryName) {
    if (!IsOn(cLevelStartUp)) return;
    Write(cLevelStartUp, Named("IncompatibleInspector.", libraryName));
}

void EMsg::MessageLoadSiteFailed(const Stringy& siteName, const URL& /*siteUrl*/) {
    if (!IsOn(cLevelMasthead)) return;
    Write(cLevelMasthead, Named("MessageLoadSiteFailed", siteName.CString()));
}

void EMsg::FailedToLoadSite(const Stringy& siteName, const URL& /*siteUrl*/) {
    if (!IsOn(cLevelMasthead)) return;
    Write(cLevelMasthead, Named("FailedToLoadSite", siteName.CString()));
}

void EMsg::MastheadNotRelevant(const Stringy& siteName, const URL& /*siteUrl*/) {
    if (!IsOn(cLevelMasthead)) return;
    Write(cLevelMasthead, Named("MastheadNotRelevant", siteName.CString()));
}

void EMsg::GatheringFromSite(const Stringy& siteName) {
    if (!IsOn(cLevelGathering)) return;
    Write(cLevelGathering, Named("GatheringFromSite", siteName.CString()));
}

void EMsg::MastheadInvalidSignature(const char* text) {
    if (!IsOn(cLevelMasthead)) return;
    Write(cLevelMasthead, Named("MastheadInvalidSignature", text));
}

void EMsg::PostReportError(const char* text) {
    if (!IsOn(cLevelReporting)) return;
    Write(cLevelReporting, Named("PostReportError", text));
}

void EMsg::DebugMessage(const char* text) {
    if (!IsOn(cLevelDebug)) return;
    Write(cLevelDebug, Named("DebugMessage", text));
}

void EMsg::UDPMessage(const char* text) {
    if (!IsOn(cLevelDebug)) return;
    Write(cLevelDebug, Named("UDPMessage", text));
}

void EMsg::VerboseMessage(const char* text) {
    if (!IsOn(cLevelVerbose)) return;
    Write(cLevelVerbose, Named("VerboseMessage", text));
}

void EMsg::RelaySelect(const char* text) {
    if (!IsOn(cLevelRelaySelect)) return;
    Write(cLevelRelaySelect, Named("Relay Selection: ", text));
}

void EMsg::EvaluationFileTime(const char* a, const char* b) {
    if (!IsOn(cLevelFileTime) || !a || !b) return;
    Write(cLevelFileTime, Named(a, b));
}

// Built texts.

void EMsg::RelaySelect(const char* a, const char* b) {
    if (!IsOn(cLevelRelaySelect)) return;
    Write(cLevelRelaySelect, std::string("Relay Selection: ") + Named(OrEmpty(a), b));
}

void EMsg::DebugMessage(const char* a, const char* b) {
    if (!IsOn(cLevelDebug)) return;
    Write(cLevelDebug, std::string("DebugMessage ") + Named(OrEmpty(a), b));
}

void EMsg::DebugMessage(const char* text, const FileLocation& file) {
    if (!IsOn(cLevelDebug)) return;
    Write(cLevelDebug, std::string("DebugMessage ") + Named(OrEmpty(text), file.FullPathName()));
}

void EMsg::SiteSynchronization(const char* a, const char* b) {
    if (!IsOn(cLevelState)) return;
    Write(cLevelState, std::string("SiteSynchronization: ") + Named(OrEmpty(a), b));
}

void EMsg::DownloadSuccess(const char* a, const char* b) {
    if (!IsOn(cLevelState)) return;
    Write(cLevelState, std::string("Download success: ") + Named(OrEmpty(a), b));
}

void EMsg::DownloadError(const char* a, const char* b) {
    if (!IsOn(cLevelState)) return;
    Write(cLevelState, std::string("Download error: ") + Named(OrEmpty(a), b));
}

void EMsg::NewCommandUsed(uint32_t command, uint32_t argument1, uint32_t argument2) {
    if (!IsOn(cLevelDebug)) return;
    Write(cLevelDebug,
          "NewCommandUsed " + Decimal(command) + " " + Decimal(argument1) + " " + Decimal(argument2));
}

void EMsg::ActionDebugMessage(uint64_t actionId, const char* text) {
    if (!IsOn(cLevelDebug)) return;
    Write(cLevelDebug, "ActionDebugMessage (action " + Decimal(actionId) + " ) " + OrEmpty(text));
}

void EMsg::NewActionSiteVersion(uint32_t version, ConstManyVersionRef manyVersion) {
    if (!IsOn(cLevelDebug)) return;
    if (manyVersion == ConstManyVersionRef()) {
        Write(cLevelDebug, "New action site version " + Decimal(version));
        return;
    }
    Write(cLevelDebug, "New action site many version " + ManyVersionToText(manyVersion).String());
}

void EMsg::EvaluationSuspend(const char* site, const char* file, uint32_t offset) {
    if (!IsOn(cLevelEvaluationResume)) return;
    Write(cLevelEvaluationResume, std::string("Evaluation stopped, saving site and file: ") +
                                      OrStandIn(site, "<no site>") + ", " + OrStandIn(file, "<no file>") +
                                      ", offset = " + Decimal(offset));
}

void EMsg::EvaluationResumeSkipSite(const char* site) {
    if (!IsOn(cLevelEvaluationResume)) return;
    Write(cLevelEvaluationResume, std::string("Evaluation resuming, skipping site: ") + OrStandIn(site, "<no site>"));
}

void EMsg::EvaluationResumeSkipFile(const char* file) {
    if (!IsOn(cLevelEvaluationResume)) return;
    Write(cLevelEvaluationResume, std::string("Evaluation resuming, skipping file: ") + OrStandIn(file, "<no file>"));
}

void EMsg::EvaluationResumeAtSite(const char* site) {
    if (!IsOn(cLevelEvaluationResume)) return;
    Write(cLevelEvaluationResume, std::string("Evaluation resuming at site: ") + OrStandIn(site, "<no site>"));
}

void EMsg::EvaluationResumeAtFile(const char* file) {
    if (!IsOn(cLevelEvaluationResume)) return;
    Write(cLevelEvaluationResume, std::string("Evaluation resuming at file: ") + OrStandIn(file, "<no file>"));
}

void EMsg::EvaluationResumeSiteNotMarked(const char* site) {
    if (!IsOn(cLevelEvaluationResume)) return;
    Write(cLevelEvaluationResume, std::string("Evaluation resume postponed, site not marked for evaluation: ") +
                                      OrStandIn(site, "<no site>"));
}

void EMsg::EvaluationResumeAtOffset(uint32_t offset) {
    if (!IsOn(cLevelEvaluationResume)) return;
    Write(cLevelEvaluationResume, "Evaluation resuming at " + Decimal(offset));
}

void EMsg::EvaluationUnSideLinedFile(const FileLocation& file) {
    if (!IsOn(cLevelReporting)) return;
    Write(cLevelReporting, std::string("UnSideLined file: ") + SplitAtLastSlash(file.FullPathName()).name.data());
}

void EMsg::EvaluationSideLinedFile(const FileLocation& file) {
    if (!IsOn(cLevelReporting)) return;
    Write(cLevelReporting, std::string("SideLined file: ") + file.FullPathName());
}

// Tests.

void EMsg::ConfigureForTesting(uint32_t detail, uint32_t maxSize, const char* fileName) {
    gDetail = detail;
    gMaxSize = maxSize;
    std::lock_guard<std::mutex> guard(gFileNameLock);
    gFileName = fileName;
}

// The relay selector's trace.

void EMsgHostSelectorReceiver::Start() { m_length = 0; }

void EMsgHostSelectorReceiver::Receive(ConstData data) {
    uint32_t room = cBufferSize - m_length;
    uint32_t take = data.Length() < room ? data.Length() : room;
    if (take == 0) return;
    std::memcpy(m_buffer + m_length, data.Start(), take);
    m_length += take;
}

void EMsgHostSelectorReceiver::ReceiveEnd() {
    if (m_length == 0) return;
    std::string text = "RelaySelectLog: ";
    text.append(reinterpret_cast<const char*>(m_buffer), m_length);
    m_length = 0;
    EMsg::VerboseMessage(text.c_str());
}

DataReceiver& HostSelectorLogDestination() {
    static ProcessWide<EMsgHostSelectorReceiver> receiver;
    return *receiver;
}
