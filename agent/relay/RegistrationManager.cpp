#include "agent/relay/RegistrationManager.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/time.h>

#include <cstdint>
#include <string>
#include <vector>

#include "actions/lifecycle/ActionManager.h"
#include "agent/relay/ITClientHeaderHandler.h"
#include "agent/relay/RegistrationAnswer.h"
#include "agent/relay/RegistrationRequest.h"
#include "agent/relay/RelaySelector.h"
#include "evaluation/loading/WinVersion.h"
#include "formats/url/HideURLCredentials.h"
#include "formats/url/URL.h"
#include "formats/url/URLInfo.h"
#include "foundation/containers/ScopeExit.h"
#include "foundation/languages/TextToTime.h"
#include "foundation/lifetime/ProcessWide.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/time/TimeMark.h"
#include "foundation/time/TimeZone.h"
#include "reporting/reports/ReportManager.h"
#include "reporting/usage/ClientMeasureLogger.h"
#include "runtime/control/ControlManager.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/storage/FileRemover.h"
#include "runtime/storage/TemporaryFileLocation.h"
#include "sites/Site.h"
#include "sites/SiteMapHolder.h"
#include "transport/http/messages/AuthenticationHandler.h"
#include "transport/http/connection/TcpConnection.h"
#include "transport/http/Transport.h"

namespace {

constexpr const char* cAgentName = "Tavrel ZIVClient";

// The answer's headers, in the order the handler captures them.
enum Capture : size_t { cComputerId, cVersion, cStatus, cServer, cRelayVersion, cAdapterInfo };
const ITClientHeaderHandler::CaptureNames cCaptureNames = {
    "x-tavrel-itclient-computerid:", "x-tavrel-clientregister-version:", "x-tavrel-clientregister-status:",
    "x-tavrel-server:",              "x-tavrel-localrelay-version:",     "x-ziv-wakeonlan-adapterinfo:"};

// ---- seams ----

uint64_t TimeMarkMilliseconds() { return static_cast<uint64_t>(TimeMark::Now().Microseconds() / 1000); }

bool SetSystemClock(Instant time) {
    timeval value{};
    value.tv_sec = static_cast<time_t>(time.Microseconds() / 1000000);
    value.tv_usec = 0;
    return settimeofday(&value, nullptr) == 0;
}

void RunControlSleep(int milliseconds) { ControlManager::The().Sleep(milliseconds, false); }

RegistrationManager::SystemClockSetter gSystemClockSetter = &SetSystemClock;

bool StopRequested() { return ControlManager::The().GetStopRequest(); }

// ---- server versions ----

WinVersion StoredServerVersion() {
    const Stringy version = OptionsManager::The().GetRegistrationServerVersionString();
    return WinVersionFromString(version.CString(), version.GetLength());
}

// ---- the attempt's pieces ----

// The action site's URL as scheme "://" authority; empty without an action
// site or a scheme.
Stringy RootOfActionSite() {
    const Site* site = ActionManager::The().GetActionSite();
    if (!site) return Stringy();
    const URLInfo info(site->SiteLocator());
    if (!info.HasScheme()) return Stringy();
    Stringy root(info.Scheme());
    root += "://";
    if (info.HasAuthority()) root += info.Authority().Text();
    return root;
}

// The authority of url as written; empty when it has none.
Stringy AuthorityOf(const Stringy& url) {
    const URLInfo info(url.AsConstData());
    if (!info.HasAuthority()) return Stringy();
    return Stringy(info.Authority().Text());
}

// The IPv4 address of the relay a registration went through: the host of its
// URL, reached the way the HTTP client reaches it (a dotted address as
// written, a name through the resolver); 0 when it has no address.
uint32_t RelayAddressOf(const Stringy& url) {
    const URLInfo info(url.AsConstData());
    if (!info.HasAuthority()) return 0;
    const std::string host(MakeString(info.Host()));
    in_addr address{};
    if (!TcpConnection::FindAddress(host.c_str(), address)) return 0;
    return ntohl(address.s_addr);
}

// The first cMaxBodyBytes of the answer's body. A failure while reading
// keeps what was read: the texts looked for come first.
std::string ReadBodyStart(const FileLocation& location) {
    std::string body(RegistrationManager::cMaxBodyBytes, '\0');
    uint32_t have = 0;
    try {
        FileReadingPath path(location);
        FileReader reader(path, 0);
        while (have < body.size()) {
            byte* room = reinterpret_cast<byte*>(body.data());
            Buffer cursor(Data(room + have, room + body.size()));
            reader >> cursor;
            if (cursor.UsedLength() == 0) break;
            have += cursor.UsedLength();
        }
    } catch (const DebuggableException&) {
        // Unreadable or gone: the refusal texts are looked for in what came.
    }
    body.resize(have);
    return body;
}

bool BodyContains(const std::string& body, const char* text) { return body.find(text) != std::string::npos; }

// The relay's refusals in the body and status; true when the attempt ends.
bool Refused(const std::string& body, const Stringy& status, bool& relayRefused, bool& relayForwardFailed) {
    if (BodyContains(body, "Error: unknown request type")) {
        Log::MakeEntry(
            "RegisterOnce: Attempt to register with RegisterMe60 string led to error.  Assuming pre-6.0 relay and "
            "rejecting.");
        relayRefused = true;
        return true;
    }
    if (BodyContains(body, "Error: Different Deployment")) {
        Log::MakeEntry("RegisterOnce: Response indicates relay is part of a different deployment.");
        relayRefused = true;
        return true;
    }
    if (status.EqualIgnoringCase(Stringy("RelayRejectClient"))) {
        Log::MakeEntry("RegisterOnce: Server rejects client.");
        relayRefused = true;
        return true;
    }
    if (BodyContains(body, "Error: (ForwardRegisterMe)")) {
        relayForwardFailed = true;
        return true;
    }
    return false;
}

// Brings the report sequence numbers in line with what the relay last
// received: S is the relay's last report number, C ours.
void ReconcileReportSequence(const ComputerIdAnswer& answer, ClientMeasureLogger& logger) {
    if (!answer.sequenceRead) return;
    OptionsManager& options = OptionsManager::The();
    const int64_t last = answer.lastSequence;
    const int64_t sent = static_cast<int64_t>(options.GetReportSequenceNumber()) - 1;
    if (answer.sequenceFlag == 1) {
        if (last > sent) {
            options.SetReportSequenceNumber(answer.lastSequence + 1);
            ReportManager::The().SetRefreshPending();
            logger.Reset();
        } else if (last < sent && last == 0) {
            ReportManager::The().SetRefreshPending();
        } else if (last < sent) {
            const uint32_t lastFull = answer.lastFullSequence;
            if (lastFull == 0 || lastFull > options.GetLastFullReportSequenceNumber()) {
                if (sent == last + 1) options.SetReportSequenceNumber(answer.lastSequence + 2);
                ReportManager::The().SetPartialRefresh(answer.lastSequence + 1);
            }
        }
    }
    logger.PurgeToMark(answer.lastSequence);
}

// A computer id change resets the client, unless the action site has never
// gathered (then there is nothing of the old id to throw away).
bool ActionSiteNeverGathered() {
    const Site* site = ActionManager::The().GetActionSite();
    if (!site) return false;
    const SiteMap* map = SiteMapHolder::SearchForSiteName(site->Name());
    // A site's record stores 0 for a site never gathered (or marked for
    // gathering again); Never is taken too.
    return map && (map->LastGather() == Instant() || map->LastGather() == Instant::Never());
}

// Set by the constructor: whether the process-wide manager has been made.
bool gMade = false;

AuthenticationHandler& RegistrationCredentials() {
    static ProcessWide<AuthenticationHandler> credentials;
    return *credentials;
}

}  // namespace

// ---- life ----

RegistrationManager& RegistrationManager::The() {
    static ProcessWide<RegistrationManager> manager;
    return *manager;
}

RegistrationManager::RegistrationManager() {
    gMade = true;
    TakeShiftEstimate();
}

RegistrationManager::~RegistrationManager() = default;

bool RegistrationManager::Exists() { return gMade; }

void RegistrationManager::EndOfRun() {
    ScopeExit farewell([] { EMsg::DebugMessage("RegistrationManager destructor"); });
    SaveLastKnownClockShift(GetApparentServerDate());
}

void RegistrationManager::TakeShiftEstimate() {
    TimeInterval shift;
    try {
        shift = OptionsManager::The().GetLastKnownClockShift();
    } catch (const DebuggableException&) {
        // No options to read (a process without configuration): no shift known.
    }
    m_shiftEstimate = Instant::Now() - shift;
    m_elapsedMark = TimeMarkMilliseconds();
}

void RegistrationManager::RestartForTesting() {
    m_invalidateRequested = false;
    m_serverDate = Instant(0);
    m_setClockRequested = false;
    m_serverVersion = Stringy();
    m_relayVersion = Stringy();
    TakeShiftEstimate();
}

void RegistrationManager::SetSystemClockSetterForTesting(SystemClockSetter setter) {
    gSystemClockSetter = setter ? setter : &SetSystemClock;
}


// ---- time ----

uint64_t RegistrationManager::GetMilliSecondsOfElapsedTime() { return TimeMarkMilliseconds(); }

Instant RegistrationManager::ApparentServerDate() const {
    const int64_t elapsed = static_cast<int64_t>(TimeMarkMilliseconds() - m_elapsedMark);
    const Instant base = m_serverDate != Instant(0) ? m_serverDate : m_shiftEstimate;
    return base + TimeInterval(elapsed * 1000);
}

Instant RegistrationManager::GetApparentServerDate() { return The().ApparentServerDate(); }

void RegistrationManager::SaveLastKnownClockShift(const Instant& serverDate) {
    OptionsManager::The().SetLastKnownClockShift(Instant::Now() - serverDate);
}

bool RegistrationManager::IsExpired(ConstData dateText) {
    try {
        const Instant end(TextToTime(dateText, TimeZone::Local()));
        return !(GetApparentServerDate() < end);
    } catch (const DebuggableException&) {
        return true;
    }
}

bool RegistrationManager::SyncToServerTime() {
    The().m_setClockRequested = true;
    ControlManager::The().ForceRegister();
    return true;
}

void RegistrationManager::NoteServerDate(const Stringy& dateText) {
    if (dateText.IsEmpty()) return;
    try {
        m_serverDate = Instant(TextToTime(dateText.AsConstData()));
    } catch (const DebuggableException&) {
        // A date the relay garbled is no date: the earlier one stays.
        return;
    }
    m_elapsedMark = TimeMarkMilliseconds();
    SaveLastKnownClockShift(m_serverDate);
}

void RegistrationManager::SetClockFromServer() {
    if (!m_setClockRequested) return;
    m_setClockRequested = false;
    if (m_serverDate <= Instant(0)) return;
    EMsg::DebugMessage("Set time from registration server time + elapsed time");
    const int64_t seconds = ApparentServerDate().Microseconds() / 1000000;
    if (!gSystemClockSetter(Instant(seconds * 1000000))) EMsg::DebugMessage("Failed to set time");
}

// ---- server versions ----

bool RegistrationManager::IsActivationsCompatible() { return WinVersion(6, 0, 0, 165) <= StoredServerVersion(); }

bool RegistrationManager::IsEncryptionCompatible() { return WinVersion(7, 1, 1, 0) <= StoredServerVersion(); }

bool RegistrationManager::IsUploadCompatible() { return WinVersion(4, 1, 3, 3) < StoredServerVersion(); }

bool RegistrationManager::IsappLoggingCompatible() {
    return ControlManager::The().IsUnregistered() || WinVersion(6, 0, 0, 148) <= StoredServerVersion();
}

bool RegistrationManager::ServerNeedsBrokenUrls() { return StoredServerVersion() < WinVersion(6, 0, 0, 0); }

bool RegistrationManager::ServerUsesRegisterMe60() {
    return !OptionsManager::The().RegisterWith51Relays() && WinVersion(6, 0, 0, 346) < StoredServerVersion();
}

// ---- registration ----

bool RegistrationManager::Register(const Stringy& url, bool& relayRefused, bool& relayForwardFailed,
                                   uint16_t minHops, uint16_t maxHops, ClientMeasureLogger& logger) {
    return RegisterOnce(url, relayRefused, relayForwardFailed, minHops, maxHops, logger);
}

bool RegistrationManager::RegisterOnce(const Stringy& url, bool& relayRefused, bool& relayForwardFailed,
                                       uint16_t minHops, uint16_t maxHops, ClientMeasureLogger& logger) {
    relayRefused = false;
    EMsg::RelaySelect("Attempt to register with ", url.CString());
    SaveLastKnownClockShift(GetApparentServerDate());
    if (url.IsEmpty()) {
        EMsg::MissingRegistrationUrl();
        return false;
    }

    OptionsManager& options = OptionsManager::The();
    const uint64_t storedId = options.ComputerId();
    const uint32_t count = options.GetRegistrationCount();
    options.SetRegistrationCount(count + 1);
    RunControlSleep(cAttemptPauseMilliseconds);
    if (storedId == 0) m_invalidateRequested = false;

    RegistrationFields fields;
    fields.computerId = storedId;
    fields.sequenceNumber = count;
    if (m_invalidateRequested) {
        fields.requestType = "InvalidateAndReRegisterMe";
        fields.sequenceNumber = 1;
        options.SetRegistrationCount(2);
    } else if (ServerUsesRegisterMe60()) {
        fields.requestType = "RegisterMe60";
    }
    fields.encryption = options.GetReportEncryption() != OptionsManager::ReportEncryptionNone;
    fields.minHops = minHops;
    fields.maxHops = maxHops;
    fields.root = RootOfActionSite();
    Stringy request = RegistrationQuery(url, fields);
    AppendAdapterInfo(request);

    AuthenticationHandler& credentials = RegistrationCredentials();
    credentials.Set(options.GetProxyUser().CString(), options.GetProxyPass().CString(), "", "",
                    options.GetProxyServer().CString(), options.GetProxyPort());
    ITClientHeaderHandler headers(cAgentName, cCaptureNames);
    headers.m_bodyByteLimit = cMaxAnswerBytes;

    if (StopRequested()) return false;
    Log::MakeEntry(("RegisterOnce: Attempting to register with '" + HideURLCredentials(request.AsConstData()) + "'")
                       .c_str());
    FileLocation body;
    TemporaryClientDataFileLocation(body, "irg");
    FileRemover remover(body);
    int reserved = 0;
    const TransportStatus status = Transport::GetURL(URL(request.AsConstData()), body, reserved, headers,
                                                     credentials, nullptr, nullptr, &StopRequested);
    if (!status.GetSuccess()) {
        Log::MakeEntry("RegisterOnce: GetURL failed");
        return false;
    }

    NoteServerDate(headers.Date());
    if (headers.Captured(cStatus).EqualIgnoringCase(Stringy("Invalid Sequence Number"))) {
        Log::MakeEntry("RegisterOnce: Server requests invalidation of my computer id.");
        m_invalidateRequested = true;
        return false;
    }
    if (Refused(ReadBodyStart(body), headers.Captured(cStatus), relayRefused, relayForwardFailed)) return false;

    options.SetActionLockInitial(GetApparentServerDate());
    ComputerIdAnswer answer;
    if (!ReadComputerIdAnswer(headers.Captured(cComputerId).CString(), answer)) {
        Log::MakeEntry("RegisterOnce: Bad response format");
        return false;
    }
    ReconcileReportSequence(answer, logger);

    const bool idChanged = answer.computerId != storedId;
    if (idChanged) options.SetComputerId(answer.computerId);
    options.SetListenPort(answer.listenPort, headers.Captured(cAdapterInfo));

    const ServerIdentity server = ReadServerIdentity(headers.Captured(cServer).CString());
    options.SetServerId(server.id);
    options.SetServerName(server.name);

    SetClockFromServer();
    if (idChanged && !ActionSiteNeverGathered()) {
        Log::MakeEntry("Computer id changed, starting client reset");
        ControlManager::The().SetSoftClientResetPending();
    }

    m_serverVersion = VersionText(headers.Captured(cVersion).CString());
    options.SetRegistrationServerVersionString(m_serverVersion);
    m_relayVersion = VersionText(headers.Captured(cRelayVersion).CString());
    options.SetLastRelayVersionString(m_relayVersion);

    // The relay that has just registered the agent is the one its forward
    // requests come from, whichever way the selection reached it.
    ControlManager::The().Registered(RelayAddressOf(url));
    Log::MakeEntry("Registered");
    options.SetRelayControlServer(AuthorityOf(url).CString());
    m_invalidateRequested = false;
    return true;
}

bool RegistrationManager::UseOldId(bool noFailureMark) {
    if (OptionsManager::The().ComputerId() == 0) return false;
    EMsg::Unregistered();
    ControlManager::The().RunUnregistered(noFailureMark);
    OptionsManager::The().SetActionLockInitial(Instant::Now());
    return true;
}

// ---- the service loop's registration step ----

namespace {

// Whether a relay selection run is under way: started by this step and not
// yet reported finished by the selector.
bool gSelectionRunning = false;

}  // namespace

bool RegisterAgent(const URL& url, const FileLocation& location, bool selectorFlag, ClientMeasureLogger& logger) {
    ReportManager::The().ResetLastReportFailureTime();
    ControlManager& control = ControlManager::The();
    if (control.GetStopRequest()) {
        EMsg::RegistrationFailed();
        return false;
    }
    RelaySelector& selector = RelaySelector::The();
    RegistrationManager& registration = RegistrationManager::The();
    for (bool firstPass = true;; firstPass = false) {
        if (!gSelectionRunning) {
            OptionsManager::The().SetRelayControlServer("");
            selector.Initialize(url, location, firstPass && selectorFlag);
            gSelectionRunning = true;
        }
        bool finished = false;
        const bool registered = selector.DoWork(finished, logger);
        if (finished) gSelectionRunning = false;
        if (registered) return true;
        if (control.GetStopRequest()) return false;
        // A selection that gave up marks the failure, so the next
        // registration backs off; one still retrying does not.
        if (finished) {
            if (registration.UseOldId(false)) return true;
        } else if (control.IsUnregistered() || registration.UseOldId(true)) {
            return true;
        }
        RunControlSleep(RegistrationManager::cPassPauseMilliseconds);
        if (control.GetStopRequest()) {
            EMsg::RegistrationFailed();
            return false;
        }
    }
}
