#include "agent/commands/CommandPollingManager.h"

#include <exception>

#include "foundation/errors/DebuggableException.h"

#include "agent/relay/CommandPollHeaderHandler.h"
#include "agent/relay/ITClientHeaderHandler.h"
#include "agent/relay/RelayQueries.h"
#include "formats/url/URL.h"
#include "foundation/languages/ManyVersion.h"
#include "foundation/lifetime/ProcessWide.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/streams/StringReceiver.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/files/ReadFile.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/storage/FileRemover.h"
#include "runtime/storage/TemporaryFileLocation.h"
#include "sites/GatherManager.h"
#include "sites/Site.h"
#include "sites/masthead/ConstDataToUint32.h"
#include "transport/http/Transport.h"

namespace {

constexpr const char cQuery[] = "?RequestType=FetchCommands&ComputerID=";

enum Capture : size_t { cRegister, cForceRefresh, cResendReport };

const ITClientHeaderHandler::CaptureNames cCommandNames = {
    "x-ziv-command-register:", "x-ziv-command-forcerefresh:", "x-ziv-command-resendreport:", "", "", ""};

// A whole decimal number of 32 bits, digits only.
bool ReadNumber(ConstData text, uint32_t& number) {
    unsigned long value = 0;
    if (!ConstDataToUint32(text, value)) return false;
    number = static_cast<uint32_t>(value);
    return true;
}

// The part of text before the first space at or after from, and from moved
// past that space (to the end when there is none).
ConstData NextPart(ConstData text, uint32_t& from) {
    uint32_t end = from;
    while (end < text.Length() && text[end] != ' ') ++end;
    ConstData part = text.Sub(from, end);
    from = end < text.Length() ? end + 1 : end;
    return part;
}

// The subscribed site whose URL text equals url but for ASCII letter case.
const Site* SiteWithUrl(const Stringy& url) {
    for (const Site* site = Site::list; site; site = site->Next()) {
        if (site->UrlText().EqualIgnoringCase(url)) return site;
    }
    return nullptr;
}

uint32_t SiteVersionFor(const Site& site, bool multiVersion) {
    return multiVersion ? CRC(WithoutTrailingZeroes(site.GetManyVersion())) : site.GetVersion();
}

}  // namespace

CommandPollingManager& CommandPollingManager::The() {
    static ProcessWide<CommandPollingManager> manager;
    return *manager;
}

void CommandPollingManager::NewMessageArrived(ClientCommandID command, uint32_t messageId, uint32_t argument1,
                                              uint32_t argument2) {
    ControlCommand& last = m_lastArrived[command];
    last.command = command;
    last.messageId = messageId;
    last.argument1 = argument1;
    last.argument2 = argument2;

    switch (command) {
        case ClientCommand::ForceRefresh:
        case ClientCommand::ForceRefreshMV:
            m_state.lastForceRefreshId = messageId;
            m_state.forceRefreshVersion = argument1;
            m_state.forceRefreshPending = false;
            m_state.forceRefreshMulti = command == ClientCommand::ForceRefreshMV;
            break;
        case ClientCommand::Register:
            m_state.lastRegisterId = messageId;
            m_state.registerPending = false;
            break;
        case ClientCommand::ResendReport:
            m_state.lastResendReportId = messageId;
            m_state.resendArgument1 = argument1;
            m_state.resendArgument2 = argument2;
            m_state.resendReportPending = false;
            break;
        default:
            break;
    }
}

bool CommandPollingManager::LastArrived(ClientCommandID command, ControlCommand& last) const {
    auto found = m_lastArrived.find(command);
    if (found == m_lastArrived.end()) return false;
    last = found->second;
    return true;
}

void CommandPollingManager::PollForCommands(AuthenticationHandler& auth) {
    ++m_pollRequests;
    OptionsManager& options = OptionsManager::The();
    Stringy url;
    options.GetLastAttemptedRegistrationUrl(url);
    url += cQuery;
    url += std::to_string(options.ComputerId()).c_str();
    url += "&CanHandleMVPings=1";

    EMsg::DebugMessage("Polling for commands");
    FileLocation body;
    TemporaryClientDataFileLocation(body, "itc");
    FileRemover remover(body);
    ITClientHeaderHandler headers(GatherManager::cAgentName, {});
    // A longer body changes nothing, so none of it needs to reach the disk.
    headers.m_bodyByteLimit = cMaxBodyBytes;
    // Before any registration there is no URL to ask; a URL that does not
    // parse is a failed transfer as well, not a fault of the loop.
    bool fetched = false;
    if (!url.StartsWith(cQuery)) {
        try {
            int reserved = 0;
            fetched = Transport::GetURL(URL(url.AsConstData()), body, reserved, headers, auth, nullptr, nullptr,
                                        &RelayQueryStopRequested)
                          .GetSuccess();
        } catch (const DebuggableException&) {
            fetched = false;
        }
    }
    if (!fetched) {
        Log::MakeEntry("PollForCommands: GetURL failed");
        return;
    }
    try {
        FileReadingPath path;
        path.OpenExisting(body);
        if (path.Length() >= cMaxBodyBytes) return;
        path.Close();
        std::string text;
        StringReceiver receiver(text);
        ReadFile(body, receiver, 0);
        ReadPollBody(text);
    } catch (const std::exception&) {
        Log::MakeEntry("PollForCommands: Error parsing response");
    }
}

void CommandPollingManager::ReadPollBody(const std::string& body) {
    if (body.size() >= cMaxBodyBytes) return;
    std::vector<GatherCommand> announced;
    CommandPollHeaderHandler handler(GatherManager::cAgentName, cCommandNames, announced);
    handler.ProcessResponseHeader(body.c_str());

    uint32_t id = 0;
    if (ReadNumber(handler.Captured(cRegister).AsConstData(), id) && id != m_state.lastRegisterId) {
        m_state.lastRegisterId = id;
        m_state.registerPending = true;
    }

    const ConstData forceRefresh = handler.Captured(cForceRefresh).AsConstData();
    if (forceRefresh.Length() > 0) {
        uint32_t at = 0;
        const ConstData idText = NextPart(forceRefresh, at);
        uint32_t version = 0;
        if (!ReadNumber(forceRefresh.Sub(at, forceRefresh.Length()), version)) version = 0;
        if (ReadNumber(idText, id) && id != m_state.lastForceRefreshId) {
            m_state.lastForceRefreshId = id;
            m_state.forceRefreshVersion = version;
            m_state.forceRefreshPending = true;
            m_state.forceRefreshMulti = handler.HaSiteVersionSeen();
        }
    }

    // A ResendReport that is malformed, 0 or the one already seen is
    // dropped alone: the answer's site versions still count, since a relay
    // repeats its last ResendReport in every answer.
    const ConstData resend = handler.Captured(cResendReport).AsConstData();
    if (resend.Length() > 0) {
        uint32_t at = 0;
        const ConstData idText = NextPart(resend, at);
        const ConstData firstText = NextPart(resend, at);
        const ConstData secondText = NextPart(resend, at);
        uint32_t first = 0;
        uint32_t second = 0;
        if (ReadNumber(idText, id) && ReadNumber(firstText, first) && ReadNumber(secondText, second) && id != 0 &&
            id != m_state.lastResendReportId) {
            m_state.lastResendReportId = id;
            m_state.resendArgument1 = first;
            m_state.resendArgument2 = second;
            m_state.resendReportPending = true;
        }
    }

    for (const GatherCommand& command : announced) TakeSiteVersion(command);
}

void CommandPollingManager::TakeSiteVersion(const GatherCommand& announced) {
    for (GatherCommand& queued : m_state.gatherCommands) {
        if (queued.siteUrl == announced.siteUrl) {
            queued.version = announced.version;
            queued.multiVersion = announced.multiVersion;
            return;
        }
    }
    const Site* site = SiteWithUrl(announced.siteUrl);
    if (!site || SiteVersionFor(*site, announced.multiVersion) == announced.version) return;
    m_state.gatherCommands.push_back(announced);
}

ControlCommand CommandPollingManager::GetPendingCommand() {
    ControlCommand command;
    if (m_state.registerPending) {
        m_state.registerPending = false;
        command.command = ClientCommand::Register;
    } else if (m_state.forceRefreshPending) {
        m_state.forceRefreshPending = false;
        command.command = m_state.forceRefreshMulti ? ClientCommand::ForceRefreshMV : ClientCommand::ForceRefresh;
        command.argument1 = m_state.forceRefreshVersion;
    } else if (m_state.resendReportPending) {
        m_state.resendReportPending = false;
        command.command = ClientCommand::ResendReport;
        command.argument1 = m_state.resendArgument1;
        command.argument2 = m_state.resendArgument2;
    } else if (!m_state.gatherCommands.empty()) {
        const GatherCommand gather = m_state.gatherCommands.front();
        m_state.gatherCommands.erase(m_state.gatherCommands.begin());
        // Dispatch reads the URL checksum first and the version second, as
        // the UDP form carries them.
        if (const Site* site = SiteWithUrl(gather.siteUrl)) {
            command.command = gather.multiVersion ? ClientCommand::GatherHashMV : ClientCommand::GatherHash;
            command.argument1 = SiteUrlChecksum(*site);
            command.argument2 = gather.version;
        }
    }
    return command;
}
